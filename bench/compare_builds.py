#!/usr/bin/env python3
"""Two builds of the module side by side in one process, for the regression rule.

Each build's extension files (Ocelot and, where both have it, ocelot_crypto's
_native) are imported as modules of a package of their own, so both builds
are loaded at once. Every case then times the builds in turn, batch after
batch, the order swapped each repetition, so that a slow patch of the
(shared) machine hits both alike. The cases are the bench's figures: every
cipher, mode and direction at 1 MiB and in 8-byte calls, RC4, the digests at
1 MiB and their small operations, small calls with 2 and 8 objects used in
turn, 100 MiB calls, new + delete of every class, the object layer's small
calls, hex, and calls on 4 threads at once on separate objects.

It runs twice, in two processes, once importing the old build first and
once the new, and pools the repetitions, since the order of import alone
moves some small calls by a few percent. The table gives each build's median
over the repetitions, its spread ((max - min) / median), the median and
quartiles of the per-repetition ratios and the rule: new median >= old median
- max(2%, old spread). Since the spread is a range, it widens with the
repetitions and with every slow stretch of the machine; the line after the
rule's verdict names the cases that were slower in three of four pairs, which
more repetitions make surer, not looser.

  python3 bench/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--reps 7] [--only TEXT ...]
      [--cpus auto] [--out FILE]
"""

import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import CIPHERS, HASHES, IV  # noqa: E402
from harness import calibrate, emit, idlest_cpus, pin  # noqa: E402
from peer_loading import import_copy, load_build  # noqa: E402

MIB = 1 << 20
THREADS = 4


def load_native(build_dir, package, root):
    """The build's ocelot_crypto._native, as <package>._native, or None."""
    found = glob.glob(os.path.join(build_dir, "ocelot_crypto", "_native*.so"))
    if not found:
        return None
    return import_copy(found[0], package, root)


def new_cipher(O, case, mode):
    if case.stream:
        return O.new_RC4Cipher(case.key, O.ECB)
    extra = (case.rounds,) if case.rounds else ()
    return getattr(O, "new_" + case.ocelot)(case.key, getattr(O, mode), IV, *extra)


def in_turn(fn, handles, *args):
    """One call on each handle in turn; the case's figure is per call."""
    def run():
        for h in handles:
            fn(h, *args)
    return run


def on_threads(work, count):
    """count threads, each running its own work once; the caller times them all.
    A thread's exception is raised here, so that a broken case fails, not times nothing."""
    def run():
        failures = []

        def guarded(w):
            try:
                w()
            except BaseException as e:   # noqa: B036 (handed to the timing thread)
                failures.append(e)
        threads = [threading.Thread(target=guarded, args=(w,)) for w in work[:count]]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failures:
            raise failures[0]
    return run


def cases(O, N, data, big):
    """(label, bytes per invocation or None, calls per invocation, function of no arguments)."""
    out = []
    small = data[:8]
    for case in CIPHERS:
        cls = case.ocelot
        enc = getattr(O, cls + "_encrypt")
        dec = getattr(O, cls + "_decrypt")
        delete = O.delete_StreamCipher
        for mode in case.modes:
            if case.stream:
                h = new_cipher(O, case, mode)
                out.append((f"{case.label} stream 1MiB", MIB, 1, lambda h=h, enc=enc: enc(h, data)))
                out.append((f"{case.label} stream 8B call", None, 1, lambda h=h, enc=enc: enc(h, small)))
                continue
            h = new_cipher(O, case, mode)
            out.append((f"{case.label} {mode} enc 1MiB", MIB, 1, lambda h=h, enc=enc: enc(h, data)))
            out.append((f"{case.label} {mode} dec 1MiB", MIB, 1, lambda h=h, dec=dec: dec(h, data)))
            out.append((f"{case.label} {mode} enc 8B call", None, 1, lambda h=h, enc=enc: enc(h, small)))
            out.append((f"{case.label} {mode} dec 8B call", None, 1, lambda h=h, dec=dec: dec(h, small)))
        mode = case.modes[0]
        out.append((f"{case.label} new+delete call", None, 1,
                    lambda c=case, m=mode, d=delete: d(new_cipher(O, c, m))))
        if case.label in ("RC4", "RC5-32/12", "Blowfish", "DES"):
            h = new_cipher(O, case, mode)
            out.append((f"{case.label} {mode} enc 100MiB", len(big), 1, lambda h=h, enc=enc: enc(h, big)))
        if case.label in ("Blowfish", "CAST-128", "IDEA", "RC2", "DES3 (2-key)"):
            for count in (2, 8):
                handles = [new_cipher(O, case, "CBC") for _ in range(count)]
                out.append((f"{case.label} CBC enc 8B, {count} objects", None, count, in_turn(enc, handles, small)))
        if case.label in ("Blowfish", "DES", "IDEA"):
            work = [lambda h=new_cipher(O, case, "CBC"), dec=dec: dec(h, data) for _ in range(THREADS)]
            out.append((f"{case.label} CBC dec 1MiB, {THREADS} threads", THREADS * MIB, 1, on_threads(work, THREADS)))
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
            out.append((f"{case.label} update 1MiB", MIB, 1, lambda h=h, u=update: u(h, data)))
            work = [lambda h=getattr(O, "new_" + cls)(b""), u=update: u(h, data) for _ in range(THREADS)]
            out.append((f"{case.label} update 1MiB, {THREADS} threads", THREADS * MIB, 1, on_threads(work, THREADS)))
        out.append((f"{case.label} update 0B call", None, 1, lambda h=h, u=update: u(h, b"")))
        out.append((f"{case.label} update 64B call", None, 1, lambda h=h, u=update: u(h, data[:64])))
        out.append((f"{case.label} digest call", None, 1, lambda h=h, d=digest: d(h)))
        out.append((f"{case.label} hexdigest call", None, 1, lambda h=h, d=hexdigest: d(h)))
        out.append((f"{case.label} getstate call", None, 1, lambda h=h, g=getstate: g(h)))
        out.append((f"{case.label} setstate call", None, 1, lambda h=h, s=setstate, st=state: s(h, st)))
        out.append((f"{case.label} new+delete call", None, 1,
                    lambda n=getattr(O, "new_" + cls), d=O.delete_Hash: d(n(b""))))
        if case.label == "MD5":
            for count in (2, 8):
                handles = [getattr(O, "new_" + cls)(b"") for _ in range(count)]
                out.append((f"MD5 update 0B, {count} objects", None, count, in_turn(update, handles, b"")))
                out.append((f"MD5 update 64B, {count} objects", None, count, in_turn(update, handles, data[:64])))
                out.append((f"MD5 digest, {count} objects", None, count, in_turn(digest, handles)))
    text = O.str2hex(data)
    out.append(("str2hex 1MiB", MIB, 1, lambda: O.str2hex(data)))
    out.append(("hex2str 2MiB", 2 * MIB, 1, lambda: O.hex2str(text)))
    out.append(("str2hex 16B call", None, 1, lambda: O.str2hex(data[:16])))
    if N is not None:
        for name in ("md5", "sha1", "ripemd160"):
            obj = getattr(N, name)()
            out.append((f"objects: {name} update 64B call", None, 1, lambda u=obj.update: u(data[:64])))
            out.append((f"objects: {name} digest call", None, 1, lambda d=obj.digest: d()))
            out.append((f"objects: {name} update 1MiB", MIB, 1, lambda u=obj.update: u(data)))
        for case in CIPHERS:
            if case.stream or case.rounds:
                continue
            obj = getattr(N, case.ocelot)(case.key, O.CBC, IV)
            out.append((f"objects: {case.label} CBC enc 8B call", None, 1, lambda e=obj.encrypt: e(small)))
            out.append((f"objects: {case.label} CBC dec 1MiB", MIB, 1, lambda d=obj.decrypt: d(data)))
    return out


def batch(fn, k):
    start = time.perf_counter()
    for _ in range(k):
        fn()
    return (time.perf_counter() - start) / k


def measure(args, first, thread_cpus):
    """{label: (bytes, calls, old seconds per rep, new seconds per rep)} with the
    build named by first imported first."""
    root = tempfile.mkdtemp(prefix="ocelot-compare-")
    sys.path.insert(0, root)
    data, big = os.urandom(MIB), os.urandom(100 * MIB)
    order = [("old", args.old), ("new", args.new)]
    if first == "new":
        order.reverse()
    modules = {name: load_build(path, f"build_{name}", root) for name, path in order}
    natives = {name: load_native(path, f"build_{name}", root) for name, path in order}
    both_native = all(n is not None for n in natives.values())
    made = {name: cases(modules[name], natives[name] if both_native else None, data, big) for name, _ in order}
    single = os.sched_getaffinity(0)
    out = {}
    for (label, nbytes, per, f_old), (label_new, _, _, f_new) in zip(made["old"], made["new"]):
        assert label == label_new
        if args.only and not any(word in label for word in args.only):
            continue
        threaded = "threads" in label
        if threaded:
            os.sched_setaffinity(0, thread_cpus)
        k = calibrate(lambda k: batch(f_old, k) * k, args.seconds)
        o, n = [], []
        for rep in range(args.reps):
            if rep % 2 == 0:
                o.append(batch(f_old, k))
                n.append(batch(f_new, k))
            else:
                n.append(batch(f_new, k))
                o.append(batch(f_old, k))
        if threaded:
            os.sched_setaffinity(0, single)
        out[label] = (nbytes, per, o, n)
        print(f"{label}: done", file=sys.stderr, flush=True)
    shutil.rmtree(root, ignore_errors=True)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--reps", type=int, default=7, help="repetitions in each of the two load orders")
    ap.add_argument("--seconds", type=float, default=0.03, help="length of one batch")
    ap.add_argument("--only", action="append", help="only the cases whose label contains this (repeatable)")
    ap.add_argument("--cpus", default="auto", help="'auto' (the idlest core), or a comma-separated list; "
                    f"the {THREADS}-thread cases run on the {THREADS} idlest cores")
    ap.add_argument("--old-name", default="old", help="what to call the old build in the table")
    ap.add_argument("--new-name", default="new", help="what to call the new build in the table")
    ap.add_argument("--out", help="also write the table (Markdown) to this file")
    ap.add_argument("--child", nargs=3, metavar=("FIRST", "THREAD_CPUS", "JSON"), help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.reps < 5:
        sys.exit("the regression rule wants at least 5 repetitions")
    if args.child:
        first, cpus, target = args.child
        os.sched_setaffinity(0, [int(c) for c in args.cpus.split(",")])
        with open(target, "w") as f:
            json.dump(measure(args, first, [int(c) for c in cpus.split(",")]), f)
        return

    # Which build is imported first shifts small calls by a few percent (an
    # A/A run of one source built twice showed it), so the cases run in two
    # processes, one per order, and their repetitions are pooled.
    thread_cpus = idlest_cpus(THREADS)
    pinned = pin(args.cpus)
    cpus = ",".join(map(str, sorted(os.sched_getaffinity(0))))
    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    load_start = " ".join(f"{x:.2f}" for x in os.getloadavg())
    pooled = {}
    with tempfile.TemporaryDirectory(prefix="ocelot-compare-") as work:
        for first in ("old", "new"):
            target = os.path.join(work, f"{first}.json")
            command = [sys.executable, os.path.abspath(__file__), args.old, args.new, "--reps", str(args.reps),
                       "--seconds", str(args.seconds), "--cpus", cpus,
                       "--child", first, ",".join(map(str, thread_cpus)), target]
            for word in args.only or ():
                command += ["--only", word]
            subprocess.run(command, check=True)
            with open(target) as f:
                for label, (nbytes, per, o, n) in json.load(f).items():
                    entry = pooled.setdefault(label, (nbytes, per, [], []))
                    entry[2].extend(o)
                    entry[3].extend(n)
    lines = [f"Old build: {args.old_name} ({args.old}); new build: {args.new_name} ({args.new})", "",
             f"{started}; {pinned}; {THREADS}-thread cases on CPUs {', '.join(map(str, thread_cpus))}; "
             f"load average at the start {load_start}",
             "", "| case | old median | spread | new median | spread | new/old | middle half of the pairs | rule |",
             "|---|---|---|---|---|---|---|---|"]
    slower, steadily_slower = [], []
    for label, (nbytes, per, o, n) in pooled.items():
        # Throughput in MB/s, small calls in calls per microsecond: higher is better for both.
        scale = (nbytes / 1e6) if nbytes else per * 1e-6
        ro, rn = [scale / t for t in o], [scale / t for t in n]
        mo, mn = statistics.median(ro), statistics.median(rn)
        so, sn = (max(ro) - min(ro)) / mo, (max(rn) - min(rn)) / mn
        ok = mn >= mo * (1 - max(0.02, so))
        unit = "MB/s" if nbytes else "/us"
        # Each old batch was timed right beside a new one, so the ratio within a
        # pair is free of the machine's slower stretches, which widen both
        # builds' spreads alike: its quartiles show a steady difference that
        # the spread of either build alone would hide.
        pairs = sorted(a / b for a, b in zip(o, n))   # > 1: the new build is faster
        q1, ratio, q3 = statistics.quantiles(pairs, n=4)   # the middle one is the median
        lines.append(f"| {label} | {mo:.2f} {unit} | {so:.1%} | {mn:.2f} {unit} | {sn:.1%} | {ratio:.3f} | "
                     f"{q1:.3f} .. {q3:.3f} | {'ok' if ok else 'SLOWER'} |")
        if not ok:
            slower.append(label)
        if q3 < 0.98:
            steadily_slower.append(f"{label} ({ratio:.3f})")
    lines += ["", f"{2 * args.reps} repetitions: {args.reps} in each of two processes, one importing the old build "
              "first and one the new; within each, old and new batches alternate (the order swapped each "
              "repetition). Spread = (max - min) / median; /us: calls per microsecond (with several objects, per "
              "call); rule: new median >= old median - max(2%, old spread). Middle half of the pairs: the quartiles "
              "of the per-repetition ratios old time / new time (> 1: new faster).",
              f"load average at the end {' '.join(f'{x:.2f}' for x in os.getloadavg())}", "",
              "slower: " + (", ".join(slower) if slower else "none"),
              "", "slower by over 2% in at least three of four pairs (upper quartile of the ratios under 0.98): "
              + (", ".join(steadily_slower) if steadily_slower else "none")]
    emit("\n".join(lines), args.out)


if __name__ == "__main__":
    main()
