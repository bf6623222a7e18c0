#!/usr/bin/env python3
"""The sections of Ocelot's benchmark that bench/results.py (which times
every cipher, mode and direction and the digests against every peer) does
not cover, in one process:

  1. the cost of one small call, and where it goes
  2. memory held while 100 MiB goes through one call
  3. the small digest operations (update, digest, getstate, setstate)
  4. ocelot_crypto's objects: small calls against hashlib's and cryptography's (objects.py)

Every figure is the median of interleaved batches (15 in a full run, 5 with
--quick) with its spread ((max - min) / median). Run with the build directory
on PYTHONPATH, or from an environment the module is installed in:

  PYTHONPATH=<build dir> python3 bench/run.py [--quick] [--only calls|hashes|objects]
"""

import argparse
import os
import platform
import sys
import time

try:
    import Ocelot
except ImportError as e:
    sys.exit(f"cannot import Ocelot ({e}); build it and put the build directory on PYTHONPATH")

import memory
import objects
import peers
from cases import CIPHERS, HASHES
from harness import MIB, Budget, Targets, cpu_name, median_cell, medians_of, pin, print_table, timeit_of

# Small calls last nanoseconds: each batch is long enough to swamp the
# timer's resolution and short enough to dodge most interruptions.
BUDGETS = {"full": Budget(0.02, 15), "quick": Budget(0.01, 5)}


# ---- 1. small calls ----


def small_calls(budget):
    block = bytes(8)
    rows = []
    for case in CIPHERS:
        if case.stream:
            continue
        handle, encrypt = peers.ocelot_cipher(case, "CBC")
        runners = {"ocelot": timeit_of("f(h, d)", f=encrypt, h=handle, d=block)}
        for name, peer in (("cryptography", peers.cryptography), ("pycryptodome", peers.pycryptodome)):
            fn = peer.cipher(case, "CBC")
            if fn:
                runners[name] = timeit_of("f(d)", f=fn, d=block)
        ns = medians_of(runners, budget)
        peers.ocelot_delete_cipher(handle)
        rows.append((case.label, *(median_cell(ns.get(k), 1e9) for k in ("ocelot", "cryptography", "pycryptodome"))))
    print_table("1a. One 8-byte CBC encrypt on a live object (ns per call, median ±spread)",
                [("cipher", "s"), ("Ocelot", "s"), ("cryptography", "s"), ("pycryptodome", "s")], rows,
                [f"timeit, the function and its arguments in locals; {budget.batches} batches, interleaved"])

    # Where a call's time goes: the same loop around ever more of the module's work.
    case = next(c for c in CIPHERS if c.label == "Blowfish")
    handle, encrypt = peers.ocelot_cipher(case, "CBC")
    getmode = getattr(Ocelot, case.ocelot + "_getmode")
    steps = {
        "loop": ("empty timeit loop", timeit_of("pass"), "the loop the figures below include"),
        "builtin": ("len(b'')", timeit_of("f(e)", f=len, e=b""), "an interpreter builtin, for scale"),
        "noop": ("str2hex(b'')", timeit_of("f(e)", f=Ocelot.str2hex, e=b""), "a handle-free module call (empty result)"),
        "handle": (f"{case.ocelot}_getmode(h)", timeit_of("f(h)", f=getmode, h=handle),
                   "the handle check and a small int"),
        # Two equal handle texts in distinct objects: the module remembers only
        # the last handle object it accepted, so each call reads the text anew.
        "text": (f"{case.ocelot}_getmode, two handle objects", timeit_of("f(a); f(b)", f=getmode, a=handle,
                 b=bytes(bytearray(handle))), "two calls, each reading the handle text"),
        "encrypt": (f"{case.ocelot}_encrypt(h, 8 bytes)", timeit_of("f(h, d)", f=encrypt, h=handle, d=block),
                    "the whole small call"),
    }
    stats = medians_of({key: run for key, (_, run, _) in steps.items()}, budget)
    ns = {key: stat[0] * 1e9 for key, stat in stats.items()}
    peers.ocelot_delete_cipher(handle)
    print_table("1b. Where a small call's time goes (ns per call, median ±spread)",
                [("call", "s"), ("ns", "s"), ("", "s")],
                [(label, median_cell(stats[key], 1e9, ".1f"), what) for key, (label, _, what) in steps.items()],
                [f"reading the handle text ~ {ns['text'] / 2 - ns['handle']:.1f} ns a call "
                 "(paid when a call passes another handle object than the last one accepted)",
                 f"data argument, result and 8 bytes of {case.label} CBC ~ {ns['encrypt'] - ns['handle']:.1f} ns "
                 "(encrypt minus getmode)"])


# ---- 2. memory ----


def memory_use(targets):
    module_dir = os.path.dirname(os.path.abspath(Ocelot.__file__))
    rows = []
    for index, scenario in enumerate(memory.SCENARIOS):
        size, result, peak, growth = memory.traced(scenario)
        resident = memory.resident_growth(index, module_dir)
        limit = size + result + memory.SLACK
        ok = peak <= limit and (resident is None or resident <= limit)
        rows.append((f"{scenario.label}, {scenario.input} in", size / MIB, result / MIB, peak / MIB, growth / MIB,
                     None if resident is None else resident / MIB, limit / MIB, "PASS" if ok else "FAIL"))
        targets.check(f"memory: {scenario.label}, {scenario.input} in",
                      f"peak {peak / MIB:.2f} MiB traced, "
                      + ("RSS not read" if resident is None else f"{resident / MIB:.2f} MiB RSS"),
                      f"<= {limit / MIB:.0f} MiB", ok)
    print_table("2. Memory held by one call over 100 MiB (MiB)",
                [("call", "s"), ("input", ".2f"), ("result", ".2f"), ("traced peak", ".2f"),
                 ("rise in call", ".2f"), ("RSS rise", ".2f"), ("limit", ".2f"), ("", "s")], rows,
                ["traced peak: tracemalloc's peak while the call ran, the live input included",
                 "rise in call: that peak minus what was traced just before the call",
                 "RSS rise: a fresh process's peak resident set minus its resident set before the input was made",
                 "limit: input + result + 1 MiB"])


# ---- 3. small digest operations ----


def hash_small_calls(budget, targets):
    block = bytes(range(64))
    ops_shown = ("update 0 B", "update 64 B", "digest", "getstate", "setstate")
    rows = []
    for case in HASHES:
        handle, ops = peers.ocelot_hash(case)
        state = ops["getstate"](handle)
        # The empty update is the fixed cost of a call: everything but the compression.
        runners = {
            ("update 0 B", "ocelot"): timeit_of("f(h, d)", f=ops["update"], h=handle, d=b""),
            ("update 64 B", "ocelot"): timeit_of("f(h, d)", f=ops["update"], h=handle, d=block),
            ("digest", "ocelot"): timeit_of("f(h)", f=ops["digest"], h=handle),
            ("getstate", "ocelot"): timeit_of("f(h)", f=ops["getstate"], h=handle),
            ("setstate", "ocelot"): timeit_of("f(h, s)", f=ops["setstate"], h=handle, s=state),
        }
        for label, obj in (("hashlib", peers.hashlib_hash(case)), ("pycryptodome", peers.pycryptodome.hash(case))):
            if obj is not None:
                runners[("update 0 B", label)] = timeit_of("f(d)", f=obj.update, d=b"")
                runners[("update 64 B", label)] = timeit_of("f(d)", f=obj.update, d=block)
                runners[("digest", label)] = timeit_of("f()", f=obj.digest)
        stats = medians_of(runners, budget)
        Ocelot.delete_Hash(handle)
        for op in ops_shown:
            rows.append((case.label, op, *(median_cell(stats.get((op, k)), 1e9) for k in
                                           ("ocelot", "hashlib", "pycryptodome"))))
        theirs = stats.get(("update 64 B", "hashlib"))
        if theirs:
            ours = stats[("update 64 B", "ocelot")]
            targets.check(f"{case.label}: 64-byte update vs hashlib", f"{ours[0] * 1e9:.0f} vs {theirs[0] * 1e9:.0f} ns",
                          "no slower than hashlib", ours[0] <= theirs[0])
    print_table("3. Small digest operations (ns per call, median ±spread)",
                [("digest", "s"), ("operation", "s"), ("Ocelot", "s"), ("hashlib", "s"),
                 ("pycryptodome", "s")], rows,
                ["Ocelot: f(h, ...) with the module function in a local; the peers: a bound method in a local",
                 "getstate / setstate have no counterpart in the peers"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="a short run with fewer, shorter batches")
    parser.add_argument("--only", choices=("calls", "hashes", "objects"), help="run one section of the benchmark")
    parser.add_argument("--cpus", default="auto", help="'auto' (the idlest core), or a comma-separated list")
    args = parser.parse_args()
    pinned = pin(args.cpus)
    budget = BUDGETS["quick" if args.quick else "full"]
    started = time.perf_counter()
    print(f"Ocelot       {Ocelot.__file__}")
    print(f"Python       {platform.python_version()} ({sys.executable})")
    print(f"CPU          {cpu_name()}, {os.cpu_count()} logical CPUs; {pinned}")
    print(f"run          {'quick' if args.quick else 'full'}: medians of {budget.batches} batches "
          f"of >= {budget.batch_seconds:g} s", flush=True)
    targets = Targets()
    if args.only in (None, "calls"):
        small_calls(budget)
        memory_use(targets)
    if args.only in (None, "hashes"):
        hash_small_calls(budget, targets)
    if args.only in (None, "objects"):
        objects.run(objects.RUNS["quick" if args.quick else "full"], targets)
    targets.print()
    print(f"finished in {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main()
