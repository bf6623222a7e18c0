#!/usr/bin/env python3
"""Two builds of the module side by side in one process, for the regression rule.

Each build's extension file is imported as the module of its own package, so
both are loaded at once; every case then times the builds in turn, batch
after batch, so that a slow patch of the (shared) machine hits both alike.
The table gives each build's median over the repetitions, its spread
((max - min) / median), and the median of the per-repetition ratios.

  python3 bench/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--reps 7] [--only TEXT ...]
"""

import argparse
import glob
import importlib
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import CIPHERS, HASHES  # noqa: E402

MIB = 1 << 20


def load(build_dir, package, root):
    """The build's Ocelot module, imported as <package>.Ocelot."""
    found = glob.glob(os.path.join(build_dir, "Ocelot*.so"))
    if not found:
        sys.exit(f"no Ocelot*.so in {build_dir}")
    pkg = os.path.join(root, package)
    os.makedirs(pkg)
    open(os.path.join(pkg, "__init__.py"), "w").close()
    shutil.copy(found[0], os.path.join(pkg, os.path.basename(found[0])))
    return importlib.import_module(package + ".Ocelot")


def cases(O, data):
    """(label, bytes per call or None, a function of no arguments) for one module."""
    out = []
    for case in CIPHERS:
        cls = case.ocelot
        new = getattr(O, "new_" + cls)
        enc = getattr(O, cls + "_encrypt")
        dec = getattr(O, cls + "_decrypt")
        extra = (case.rounds,) if case.rounds else ()
        small = data[:8]
        for mode in case.modes:
            if case.stream:
                h = new(case.key, O.ECB)
                out.append((f"{case.label} stream 1MiB", MIB, lambda h=h, enc=enc: enc(h, data)))
                out.append((f"{case.label} stream 8B call", None, lambda h=h, enc=enc: enc(h, small)))
                continue
            h = new(case.key, getattr(O, mode), b"\0" * 8, *extra)
            out.append((f"{case.label} {mode} enc 1MiB", MIB, lambda h=h, enc=enc: enc(h, data)))
            out.append((f"{case.label} {mode} dec 1MiB", MIB, lambda h=h, dec=dec: dec(h, data)))
            out.append((f"{case.label} {mode} enc 8B call", None, lambda h=h, enc=enc: enc(h, small)))
            out.append((f"{case.label} {mode} dec 8B call", None, lambda h=h, dec=dec: dec(h, small)))
    for case in HASHES:
        cls = case.ocelot
        h = getattr(O, "new_" + cls)(b"")
        update = getattr(O, cls + "_update")
        digest = getattr(O, cls + "_digest")
        hexdigest = getattr(O, cls + "_hexdigest")
        getstate = getattr(O, cls + "_getstate")
        setstate = getattr(O, cls + "_setstate")
        state = getstate(h)
        if case.label != "MD2":
            out.append((f"{case.label} update 1MiB", MIB, lambda h=h, u=update: u(h, data)))
        out.append((f"{case.label} update 16B call", None, lambda h=h, u=update: u(h, data[:16])))
        out.append((f"{case.label} digest call", None, lambda h=h, d=digest: d(h)))
        out.append((f"{case.label} hexdigest call", None, lambda h=h, d=hexdigest: d(h)))
        out.append((f"{case.label} getstate call", None, lambda h=h, g=getstate: g(h)))
        out.append((f"{case.label} setstate call", None, lambda h=h, s=setstate, st=state: s(h, st)))
    text = O.str2hex(data)
    out.append(("str2hex 1MiB", MIB, lambda: O.str2hex(data)))
    out.append(("hex2str 2MiB", 2 * MIB, lambda: O.hex2str(text)))
    out.append(("str2hex 16B call", None, lambda: O.str2hex(data[:16])))
    return out


def calls_for(fn, seconds):
    fn()
    k = 1
    while True:
        start = time.perf_counter()
        for _ in range(k):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return k
        k = max(k + 1, int(k * seconds / max(elapsed, 1e-9) * 1.1)) if elapsed > seconds / 20 else k * 10


def batch(fn, k):
    start = time.perf_counter()
    for _ in range(k):
        fn()
    return (time.perf_counter() - start) / k


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--reps", type=int, default=7)
    ap.add_argument("--seconds", type=float, default=0.03, help="length of one batch")
    ap.add_argument("--only", action="append", help="only the cases whose label contains this (repeatable)")
    args = ap.parse_args()
    if args.reps < 5:
        sys.exit("the regression rule wants at least 5 repetitions")
    root = tempfile.mkdtemp(prefix="ocelot-compare-")
    sys.path.insert(0, root)
    data = os.urandom(MIB)
    old = cases(load(args.old, "build_old", root), data)
    new = cases(load(args.new, "build_new", root), data)
    print(f"{'case':30} {'old median':>12} {'spread':>7} {'new median':>12} {'spread':>7} {'new/old':>8}  rule")
    slower = []
    for (label, nbytes, f_old), (label_new, _, f_new) in zip(old, new):
        assert label == label_new
        if args.only and not any(word in label for word in args.only):
            continue
        k = calls_for(f_old, args.seconds)
        o, n, ratios = [], [], []
        for _ in range(args.reps):
            a, b = batch(f_old, k), batch(f_new, k)
            o.append(a)
            n.append(b)
            ratios.append(a / b)   # > 1: the new build is faster
        # Throughput in MB/s, small calls in calls per microsecond: higher is better for both.
        scale = (nbytes / 1e6) if nbytes else 1e-6
        ro, rn = [scale / t for t in o], [scale / t for t in n]
        mo, mn = statistics.median(ro), statistics.median(rn)
        so, sn = (max(ro) - min(ro)) / mo, (max(rn) - min(rn)) / mn
        ok = mn >= mo * (1 - max(0.02, so))
        unit = "MB/s" if nbytes else "/us"
        print(f"{label:30} {mo:8.2f}{unit:>4} {so:6.1%} {mn:8.2f}{unit:>4} {sn:6.1%} {statistics.median(ratios):8.3f}"
              f"  {'ok' if ok else 'SLOWER'}", flush=True)
        if not ok:
            slower.append(label)
    print(f"\n{args.reps} repetitions, old and new batches alternating; spread = (max - min) / median;"
          f" rule: new median >= old median - max(2%, old spread)")
    print("slower: " + (", ".join(slower) if slower else "none"))
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
