#!/usr/bin/env python3
"""Ocelot's benchmark.

Measures, in one process and side by side, Ocelot against the fastest loop
libcrypto allows (raw_ceiling.c), against Crypto++ for the algorithms the
module implements itself (cryptopp_ref.cpp), and against the Python peers
that are installed (cryptography, pycryptodome, hashlib):

  1. cipher throughput, 1 MiB per call, every cipher in ECB, CBC and CFB
  2. the cost of one small call, and of the handle check inside it
  3. memory held while 100 MiB goes through one call
  4. digest throughput and the cost of the small digest operations
  5. ocelot_crypto's objects: small calls against hashlib's and cryptography's (objects.py)

Run with the build directory on PYTHONPATH, or from an environment the
module is installed in:

  PYTHONPATH=<build dir> python3 bench/run.py [--quick] [--only ciphers|hashes]
"""

import argparse
import os
import platform
import sys
import tempfile
import time

try:
    import Ocelot
except ImportError as e:
    sys.exit(f"cannot import Ocelot ({e}); build it and put the build directory on PYTHONPATH")

import memory
import native
import objects
import peers
from cases import CIPHERS, HASHES
from harness import MIB, Budget, Targets, best_of, calls_of, mb_per_s, print_table, ratio, timeit_of

# Throughput calls last milliseconds; small calls, nanoseconds: each batch is
# long enough to swamp the timer's resolution and short enough to dodge most
# interruptions, and the best of several batches is kept.
BUDGETS = {
    "full": {"throughput": Budget(0.1, 7), "small": Budget(0.02, 15)},
    "quick": {"throughput": Budget(0.02, 3), "small": Budget(0.01, 3)},
}
RAW_TARGET = 0.97        # Ocelot over the raw library loop
CRYPTOPP_TARGET = 1.0    # Ocelot's own algorithms over Crypto++'s
MD2_TOLERANCE = 0.97     # MD2 within this of Crypto++ counts as level with it


def peer_notes(*names):
    """Each named Python peer's version, or why its column is empty."""
    notes = []
    for name in names:
        peer = getattr(peers, name)
        notes.append(f"{name} {peer.version}" if peer.available else peer.note)
    return notes


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


# ---- 1. cipher throughput ----


def cipher_throughput(budget, raw, cryptopp, targets):
    data = os.urandom(MIB)
    rows = []
    for case in CIPHERS:
        for mode in case.modes:
            handle, encrypt = peers.ocelot_cipher(case, mode)
            runners = {"ocelot": calls_of(encrypt, handle, data)}
            raw_loop = raw.cipher(case, mode, data)
            if raw_loop:
                runners["raw"] = calls_of(raw_loop)
            for name, peer in (("cryptography", peers.cryptography), ("pycryptodome", peers.pycryptodome)):
                fn = peer.cipher(case, mode)
                if fn:
                    runners[name] = calls_of(fn, data)
            speed = {label: mb_per_s(MIB, s) for label, s in best_of(runners, budget).items()}
            peers.ocelot_delete_cipher(handle)

            ours, library = speed["ocelot"], speed.get("raw")
            cpp = cryptopp.mbps(case.cryptopp, mode)
            rows.append((case.label, mode, ours, library, ratio(ours, library), cpp, ratio(ours, cpp),
                         speed.get("cryptography"), speed.get("pycryptodome")))
            if library:
                targets.check(f"{case.label} {mode}: Ocelot / raw OpenSSL",
                              f"{ours / library:.3f} ({ours:.1f} vs {library:.1f} MB/s)",
                              f">= {RAW_TARGET}", ours >= RAW_TARGET * library)
            if cpp:
                targets.check(f"{case.label} {mode}: Ocelot / Crypto++",
                              f"{ours / cpp:.3f} ({ours:.1f} vs {cpp:.1f} MB/s)",
                              f">= {CRYPTOPP_TARGET:.2f}", ours >= CRYPTOPP_TARGET * cpp)
            elif case.cryptopp_typical and mode == "ECB":
                targets.check(f"{case.label} ECB (Crypto++ not run; its typical figure)",
                              f"{ours:.1f} MB/s", f">= {case.cryptopp_typical:.0f} MB/s",
                              ours >= case.cryptopp_typical)
    notes = ["1 MiB per call, encrypting; MB = 10^6 bytes; '-': not offered by that library"]
    notes += [n for n in (raw.note, cryptopp.note) if n] + peer_notes("cryptography", "pycryptodome")
    if peers.cryptography.available:
        notes.append("cryptography's RC2 runs 128 effective key bits, every other RC2 1024 (same speed per block)")
    print_table("1. Cipher throughput (MB/s)",
                [("cipher", "s"), ("mode", "s"), ("Ocelot", ".1f"), ("raw OpenSSL", ".1f"), ("Ocelot/raw", ".3f"),
                 ("Crypto++", ".1f"), ("Ocelot/C++", ".3f"), ("cryptography", ".1f"), ("pycryptodome", ".1f")],
                rows, notes)


# ---- 2. small calls ----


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
        ns = {label: s * 1e9 for label, s in best_of(runners, budget).items()}
        peers.ocelot_delete_cipher(handle)
        rows.append((case.label, ns["ocelot"], ns.get("cryptography"), ns.get("pycryptodome")))
    print_table("2a. One 8-byte CBC encrypt on a live object (ns per call)",
                [("cipher", "s"), ("Ocelot", ".0f"), ("cryptography", ".0f"), ("pycryptodome", ".0f")], rows,
                ["timeit, the function and its arguments in locals; best batch of several"])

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
    ns = {key: s * 1e9 for key, s in best_of({key: run for key, (_, run, _) in steps.items()}, budget).items()}
    peers.ocelot_delete_cipher(handle)
    print_table("2b. Where a small call's time goes (ns per call)",
                [("call", "s"), ("ns", ".1f"), ("", "s")],
                [(label, ns[key], what) for key, (label, _, what) in steps.items()],
                [f"reading the handle text ~ {ns['text'] / 2 - ns['handle']:.1f} ns a call "
                 "(paid when a call passes another handle object than the last one accepted)",
                 f"data argument, result and 8 bytes of {case.label} CBC ~ {ns['encrypt'] - ns['handle']:.1f} ns "
                 "(encrypt minus getmode)"])


# ---- 3. memory ----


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
    print_table("3. Memory held by one call over 100 MiB (MiB)",
                [("call", "s"), ("input", ".2f"), ("result", ".2f"), ("traced peak", ".2f"),
                 ("rise in call", ".2f"), ("RSS rise", ".2f"), ("limit", ".2f"), ("", "s")], rows,
                ["traced peak: tracemalloc's peak while the call ran, the live input included",
                 "rise in call: that peak minus what was traced just before the call",
                 "RSS rise: a fresh process's peak resident set minus its resident set before the input was made",
                 "limit: input + result + 1 MiB"])


# ---- 4. hashes ----


def hash_throughput(budget, raw, cryptopp, targets):
    data = os.urandom(MIB)
    rows = []
    for case in HASHES:
        handle, ops = peers.ocelot_hash(case)
        runners = {"ocelot": calls_of(ops["update"], handle, data)}
        raw_loop = raw.hash(case, data)
        if raw_loop:
            runners["raw"] = calls_of(raw_loop)
        for label, obj in (("hashlib", peers.hashlib_hash(case)), ("pycryptodome", peers.pycryptodome.hash(case))):
            if obj is not None:
                runners[label] = calls_of(obj.update, data)
        speed = {label: mb_per_s(MIB, s) for label, s in best_of(runners, budget).items()}
        Ocelot.delete_Hash(handle)

        ours, library = speed["ocelot"], speed.get("raw")
        cpp = cryptopp.mbps(case.cryptopp)
        rows.append((case.label, ours, library, ratio(ours, library), speed.get("hashlib"),
                     speed.get("pycryptodome"), cpp, ratio(ours, cpp)))
        if library:
            targets.check(f"{case.label}: Ocelot / raw OpenSSL",
                          f"{ours / library:.3f} ({ours:.1f} vs {library:.1f} MB/s)",
                          f">= {RAW_TARGET}", ours >= RAW_TARGET * library)
        if cpp:
            targets.check(f"{case.label}: Ocelot / Crypto++", f"{ours / cpp:.3f} ({ours:.1f} vs {cpp:.2f} MB/s)",
                          f">= {MD2_TOLERANCE} (about as fast)", ours >= MD2_TOLERANCE * cpp)
        elif case.cryptopp_typical:
            targets.check(f"{case.label} (Crypto++ not run; its typical figure)", f"{ours:.2f} MB/s",
                          f">= {case.cryptopp_typical} MB/s", ours >= case.cryptopp_typical)
    notes = ["1 MiB per update on one object (raw: Init + Update + Final over 1 MiB); MB = 10^6 bytes"]
    notes += [n for n in (raw.note, cryptopp.note) if n] + peer_notes("pycryptodome")
    print_table("4a. Digest throughput (MB/s)",
                [("digest", "s"), ("Ocelot", ".1f"), ("raw OpenSSL", ".1f"), ("Ocelot/raw", ".3f"),
                 ("hashlib", ".1f"), ("pycryptodome", ".1f"), ("Crypto++", ".2f"), ("Ocelot/C++", ".3f")],
                rows, notes)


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
        ns = {key: s * 1e9 for key, s in best_of(runners, budget).items()}
        Ocelot.delete_Hash(handle)
        for op in ops_shown:
            rows.append((case.label, op, ns[(op, "ocelot")], ns.get((op, "hashlib")), ns.get((op, "pycryptodome"))))
        theirs = ns.get(("update 64 B", "hashlib"))
        if theirs:
            ours = ns[("update 64 B", "ocelot")]
            targets.check(f"{case.label}: 64-byte update vs hashlib", f"{ours:.0f} vs {theirs:.0f} ns",
                          "no slower than hashlib", ours <= theirs)
    print_table("4b. Small digest operations (ns per call)",
                [("digest", "s"), ("operation", "s"), ("Ocelot", ".0f"), ("hashlib", ".0f"),
                 ("pycryptodome", ".0f")], rows,
                ["Ocelot: f(h, ...) with the module function in a local; the peers: a bound method in a local",
                 "getstate / setstate have no counterpart in the peers"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="a short run with fewer, shorter batches")
    parser.add_argument("--only", choices=("ciphers", "hashes", "objects"), help="run one half of the benchmark")
    args = parser.parse_args()
    budgets = BUDGETS["quick" if args.quick else "full"]
    started = time.perf_counter()

    with tempfile.TemporaryDirectory(prefix="ocelot-bench-") as workdir:
        raw = native.RawCeiling(workdir)
        cryptopp = native.CryptoppReference(workdir)
        print(f"Ocelot       {Ocelot.__file__}")
        print(f"Python       {platform.python_version()} ({sys.executable})")
        print(f"CPU          {cpu_name()}, {os.cpu_count()} logical CPUs")
        if raw.available:
            print(f"libcrypto    {raw.openssl_version()}")
        print(f"run          {'quick' if args.quick else 'full'}: best of {budgets['throughput'].batches} batches "
              f"of >= {budgets['throughput'].batch_seconds:g} s (small calls: {budgets['small'].batches} of "
              f">= {budgets['small'].batch_seconds:g} s)", flush=True)

        cryptopp.run(MIB, budgets["throughput"])
        targets = Targets()
        if args.only in (None, "ciphers"):
            cipher_throughput(budgets["throughput"], raw, cryptopp, targets)
            small_calls(budgets["small"])
            memory_use(targets)
        if args.only in (None, "hashes"):
            hash_throughput(budgets["throughput"], raw, cryptopp, targets)
            hash_small_calls(budgets["small"], targets)
        if args.only in (None, "objects"):
            objects.run(objects.RUNS["quick" if args.quick else "full"], targets)
        targets.print()
    print(f"finished in {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main()
