#!/usr/bin/env python3
"""What an object costs while its handle is not deleted, class by class.

Each class is measured in a fresh process: N objects are made and kept, and
the rise in the C heap (glibc's mallinfo2: the objects and their records in
the module) and in the resident set (which also holds the handle texts, as
Python bytes) is divided by N. Then all N are deleted and the heap's fall is
reported too, to show that a delete gives everything back.

  python3 bench/handle_cost.py [--objects N]
"""

import argparse
import ctypes
import json
import os
import subprocess
import sys

CLASSES = [
    ("StreamCipher", "(b'k', 1)"), ("BlockCipher", "(b'k', 2, b'\\0' * 8)"), ("RC2Cipher", "(b'k' * 16, 2, b'\\0' * 8)"),
    ("RC4Cipher", "(b'k' * 16, 1)"), ("RC5Cipher", "(b'k' * 16, 2, b'\\0' * 8, 12)"),
    ("BlowfishCipher", "(b'k' * 16, 2, b'\\0' * 8)"), ("IDEACipher", "(b'k' * 16, 2, b'\\0' * 8)"),
    ("DESCipher", "(b'k' * 8, 2, b'\\0' * 8)"), ("DES3Cipher", "(b'k' * 16, 2, b'\\0' * 8)"),
    ("CASTCipher", "(b'k' * 16, 2, b'\\0' * 8)"),
    ("Hash", "(b'',)"), ("MD2Hash", "(b'',)"), ("MD5Hash", "(b'',)"), ("SHAHash", "(b'',)"), ("RIPEMDHash", "(b'',)"),
]


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def heap_in_use():
    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = MallInfo2
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def measure(cls, args, n):
    import Ocelot

    make = getattr(Ocelot, f"new_{cls}")
    delete = Ocelot.delete_Hash if cls.endswith("Hash") else Ocelot.delete_StreamCipher
    handles = [None] * n          # the list exists before the first reading
    warm = make(*args)            # first-call allocations out of the way
    delete(warm)
    heap0, rss0 = heap_in_use(), resident()
    for i in range(n):
        handles[i] = make(*args)
    heap1, rss1 = heap_in_use(), resident()
    for h in handles:
        delete(h)
    heap2 = heap_in_use()
    return {"heap": (heap1 - heap0) / n, "rss": (rss1 - rss0) / n, "freed": (heap1 - heap2) / n,
            "handle": sys.getsizeof(handles[0])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--objects", type=int, default=20000)
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        cls, literal = args.child
        print(json.dumps(measure(cls, eval(literal), args.objects)))
        return 0

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from harness import print_table

    rows = []
    for cls, literal in CLASSES:
        out = subprocess.run([sys.executable, __file__, "--objects", str(args.objects), "--child", cls, literal],
                             capture_output=True, text=True, check=True, timeout=300)
        r = json.loads(out.stdout)
        rows.append((cls, r["heap"], r["rss"], r["handle"], r["freed"]))
    print_table(f"Bytes per live object ({args.objects} objects of one class, each class in a fresh process)",
                [("class", "s"), ("C heap", ".0f"), ("resident set", ".0f"), ("handle bytes obj", ".0f"),
                 ("freed by delete", ".0f")], rows,
                ["C heap: rise in glibc's in-use bytes (mallinfo2) per object: the object and its live record",
                 "resident set: rise in RSS per object, handle texts and the list holding them included",
                 "freed by delete: fall in the C heap per object once every handle was deleted"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
