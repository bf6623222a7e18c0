#!/usr/bin/env python3
"""What giving up the interpreter's lock costs a call, against the call's size.

Loads two builds side by side in one process: one that never gives the lock
up and one that gives it up for every call, whatever its size (build it with
-DCMAKE_CXX_FLAGS=-DOCELOT_GIL_RELEASE_MINIMUM=0). The operations timed are
the module's fastest per byte, where the fixed cost weighs most: hex in both
directions, RC4, MD5 and Blowfish in ECB. For each size the table gives each
build's median ns per call over the repetitions and the extra cost of giving
the lock up, as ns and as a share of the call; the threshold in
module/gil_release.h is the size from which that share stays small.

  python3 bench/gil_release_cost.py HOLDING_BUILD_DIR RELEASING_BUILD_DIR [--repetitions N]
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Budget, builds_side_by_side, print_table, timeit_of, two_builds_arguments  # noqa: E402
from small_calls import load_build  # noqa: E402

BUDGET = Budget(0.02, 3)
SIZES = [512, 1024, 2048, 4096, 8192, 16384, 65536]


def cases(m, size):
    data = bytes(range(256)) * (size // 256)
    runners = {
        "str2hex": timeit_of("f(d)", f=m.str2hex, d=data),
        "hex2str": timeit_of("f(d)", f=m.hex2str, d=m.str2hex(data[: size // 2])),
        "RC4 encrypt": timeit_of("f(h, d)", f=m.RC4Cipher_encrypt, h=m.new_RC4Cipher(b"k" * 16, m.ECB), d=data),
        "MD5 update": timeit_of("f(h, d)", f=m.MD5Hash_update, h=m.new_MD5Hash(b""), d=data),
        "Blowfish ECB encrypt": timeit_of("f(h, d)", f=m.BlowfishCipher_encrypt,
                                          h=m.new_BlowfishCipher(b"k" * 16, m.ECB, bytes(8)), d=data),
    }
    return runners


def measure(builds, repetitions):
    """(operation, size, holding ns list, releasing ns list) rows."""
    rows = []
    for size in SIZES:
        runners = {name: cases(m, size) for name, m in builds.items()}
        ns = builds_side_by_side(runners, repetitions, BUDGET)
        rows += [(op, size, ns[(op, "holding")], ns[(op, "releasing")]) for op in runners["holding"]]
    return rows


def main():
    args = two_builds_arguments(__doc__, "holding", "releasing", repetitions=5)
    builds = {"holding": load_build(args.holding, "holding"), "releasing": load_build(args.releasing, "releasing")}
    table = []
    for op, size, held, released in measure(builds, args.repetitions):
        h, r = statistics.median(held), statistics.median(released)
        spread = (max(held) - min(held)) / 2 / h
        table.append((op, size, h, 100 * spread, r, r - h, 100 * (r - h) / h))
    print_table(f"Giving the lock up, per call ({args.repetitions} repetitions)",
                [("operation", "s"), ("bytes", "d"), ("holding ns", ".0f"), ("spread %", ".1f"),
                 ("releasing ns", ".0f"), ("extra ns", ".0f"), ("extra %", ".1f")], table,
                ["ns: median of the repetitions, each the best of 3 batches of >= 20 ms; one thread, nothing waiting",
                 "spread: half the range of the holding build's repetitions, relative to their median"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
