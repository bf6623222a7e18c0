#!/usr/bin/env python3
"""Two builds of ocelot_crypto._native side by side in one process, for the regression rule.

The object layer's counterpart of compare_builds.py: each build's _native file
is imported as the module of its own package, both are loaded at once, and
every case times the builds in turn, batch after batch. Besides the small
calls the rows include calls just below and at the size from which the GIL is
handed back, and small calls on an object that has had a large one, so that
the cost of the hand-over and of serialising an object's calls shows.

  python3 bench/compare_object_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--reps 7] [--only TEXT ...] [--cpus auto]

A build dir is one that holds ocelot_crypto/_native*.so (a CMake build dir).
"""

import argparse
import glob
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import CIPHERS, HASHES, IV  # noqa: E402
from compare_builds import batch  # noqa: E402
from harness import calibrate, pin  # noqa: E402
from peer_loading import import_copy  # noqa: E402

KIB, MIB = 1 << 10, 1 << 20
HASH_NAMES = {"MD2Hash": "md2", "MD5Hash": "md5", "SHAHash": "sha1", "RIPEMDHash": "ripemd160"}
CBC = 2


def load(build_dir, package, root):
    """The build's _native module, imported as <package>._native."""
    found = glob.glob(os.path.join(build_dir, "ocelot_crypto", "_native*.so")) or \
        glob.glob(os.path.join(build_dir, "_native*.so"))
    if not found:
        sys.exit(f"no ocelot_crypto/_native*.so in {build_dir}")
    return import_copy(found[0], package, root)


def cases(N, data):
    """(label, bytes per call or None, a function of no arguments) for one build's _native."""
    out = []
    for case in HASHES:
        name = HASH_NAMES[case.ocelot]
        make = getattr(N, name)
        fresh, used = make(), make()
        used.update(data)   # has had a large call: the new build has marked it once
        big = 64 * KIB if name == "md2" else MIB
        out.append((f"{name} update 64B call", None, lambda h=fresh: h.update(data[:64])))
        out.append((f"{name} update 64B call, used", None, lambda h=used: h.update(data[:64])))
        out.append((f"{name} digest call", None, lambda h=fresh: h.digest()))
        out.append((f"{name} hexdigest call", None, lambda h=fresh: h.hexdigest()))
        out.append((f"{name} copy call", None, lambda h=fresh: h.copy()))
        for n in (KIB, 2 * KIB, 4 * KIB, 8 * KIB - 1, 8 * KIB, 16 * KIB, big):
            piece = data[:n]
            out.append((f"{name} update {n}B", n, lambda h=fresh, p=piece: h.update(p)))
    for case in CIPHERS:
        cls = getattr(N, "ARC4Cipher" if case.stream else case.ocelot)
        extra = (case.rounds,) if case.rounds else ()
        if case.stream:
            c = cls(case.key)
            label = f"{case.label} stream"
        else:
            c = cls(case.key, CBC, IV, *extra)
            label = f"{case.label} CBC"
            out.append((f"{label} IV call", None, lambda c=c: c.IV))
        out.append((f"{label} enc 8B call", None, lambda c=c: c.encrypt(data[:8])))
        for n in (KIB, 2 * KIB, 4 * KIB, 8 * KIB - 8, 8 * KIB, 16 * KIB, MIB):
            piece = data[:n]
            out.append((f"{label} enc {n}B", n, lambda c=c, p=piece: c.encrypt(p)))
        out.append((f"{label} dec {MIB}B", MIB, lambda c=c: c.decrypt(data)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--reps", type=int, default=7)
    ap.add_argument("--seconds", type=float, default=0.03, help="length of one batch")
    ap.add_argument("--only", action="append", help="only the cases whose label contains this (repeatable)")
    ap.add_argument("--cpus", default="auto", help="'auto' (the idlest core), a comma-separated list, or 'none'")
    args = ap.parse_args()
    if args.reps < 5:
        sys.exit("the regression rule wants at least 5 repetitions")
    print(pin(args.cpus) if args.cpus != "none" else "not pinned", end="\n\n")
    root = tempfile.mkdtemp(prefix="ocelot-compare-objects-")
    sys.path.insert(0, root)
    data = os.urandom(MIB)
    old = cases(load(args.old, "objects_old", root), data)
    new = cases(load(args.new, "objects_new", root), data)
    print(f"| case | old median | spread | new median | spread | new/old | rule |")
    print("|---|---|---|---|---|---|---|")
    slower = []
    for (label, nbytes, f_old), (label_new, _, f_new) in zip(old, new):
        assert label == label_new
        if args.only and not any(word in label for word in args.only):
            continue
        k = calibrate(lambda k, f=f_old: batch(f, k) * k, args.seconds)
        o, n = [], []
        for rep in range(args.reps):   # the order swapped each repetition
            pair = (f_old, f_new) if rep % 2 == 0 else (f_new, f_old)
            times = [batch(f, k) for f in pair]
            o.append(times[rep % 2])
            n.append(times[1 - rep % 2])
        # Throughput in MB/s, small calls in calls per microsecond: higher is better for both.
        scale = (nbytes / 1e6) if nbytes else 1e-6
        ro, rn = [scale / t for t in o], [scale / t for t in n]
        mo, mn = statistics.median(ro), statistics.median(rn)
        so, sn = (max(ro) - min(ro)) / mo, (max(rn) - min(rn)) / mn
        ok = mn >= mo * (1 - max(0.02, so))
        unit = "MB/s" if nbytes else "/us"
        print(f"| {label} | {mo:.2f} {unit} | {so:.1%} | {mn:.2f} {unit} | {sn:.1%} | {mn / mo:.3f} |"
              f" {'ok' if ok else 'SLOWER'} |", flush=True)
        if not ok:
            slower.append(label)
    print(f"\n{args.reps} repetitions, old and new batches alternating, the order swapped each time; spread = (max - min) / median;"
          f" rule: new median >= old median - max(2%, old spread)")
    print("slower: " + (", ".join(slower) if slower else "none"))
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
