#!/usr/bin/env python3
"""RIPEMD-160 at 1 MiB per call, side by side in one process: the module,
raw OpenSSL (RIPEMD160 over the whole MiB, called through ctypes, whose
call costs about a microsecond of the several milliseconds), hashlib's
ripemd160 and pycryptodome's where they are present. Each repetition times
every implementation in turn (best of a few short batches); the table gives
each one's median over the repetitions, its spread ((max - min) / median) and
the median of the per-repetition ratios to raw OpenSSL.

  python3 bench/ripemd160_peers.py [--reps 9] [--seconds 0.05]
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import Ocelot  # noqa: E402
from peers import pycryptodome  # noqa: E402

MIB = 1 << 20


def implementations(data):
    runners = {}
    handle = Ocelot.new_RIPEMDHash(b"")
    update = Ocelot.RIPEMDHash_update
    runners["Ocelot"] = lambda: update(handle, data)
    name = ctypes.util.find_library("crypto")
    lib = ctypes.CDLL(name) if name else None
    if lib is not None and hasattr(lib, "RIPEMD160"):
        lib.RIPEMD160.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
        lib.RIPEMD160.restype = ctypes.c_void_p
        out = ctypes.create_string_buffer(20)
        runners["raw OpenSSL"] = lambda: lib.RIPEMD160(data, len(data), out)
    try:
        h = hashlib.new("ripemd160")
        runners["hashlib"] = lambda: h.update(data)
    except ValueError:
        pass
    if pycryptodome.available:
        p = pycryptodome.hash(type("Case", (), {"pycryptodome": "RIPEMD160"})())
        runners["pycryptodome"] = lambda: p.update(data)
    return runners


def best_rate(fn, seconds):
    best = float("inf")
    end = time.perf_counter() + seconds
    while True:
        t0 = time.perf_counter()
        fn()
        t = time.perf_counter() - t0
        best = min(best, t)
        if t0 + t >= end:
            return MIB / best / 1e6


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=9)
    ap.add_argument("--seconds", type=float, default=0.05, help="length of one batch")
    args = ap.parse_args()
    data = os.urandom(MIB)
    runners = implementations(data)
    for fn in runners.values():
        fn()   # warm up
    speeds = {label: [] for label in runners}
    for _ in range(args.reps):
        for label, fn in runners.items():
            speeds[label].append(best_rate(fn, args.seconds))
    raw = speeds.get("raw OpenSSL")
    print(f"RIPEMD-160, 1 MiB per call, {args.reps} repetitions (MB = 10^6 bytes)")
    print(f"{'implementation':<14} {'median MB/s':>12} {'spread':>8} {'/ raw OpenSSL':>14} {'ratio spread':>13}")
    for label, v in speeds.items():
        med = statistics.median(v)
        spread = (max(v) - min(v)) / med
        if raw:
            ratios = [a / b for a, b in zip(v, raw)]
            r = statistics.median(ratios)
            rs = f"{min(ratios):.3f}..{max(ratios):.3f}"
            print(f"{label:<14} {med:>12.1f} {spread:>7.1%} {r:>14.3f} {rs:>13}")
        else:
            print(f"{label:<14} {med:>12.1f} {spread:>7.1%} {'-':>14} {'-':>13}")
    for missing in sorted({"raw OpenSSL", "hashlib", "pycryptodome"} - set(runners)):
        print(f"{missing:<14} missing")


if __name__ == "__main__":
    main()
