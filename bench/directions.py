#!/usr/bin/env python3
"""Every cipher, every mode, both directions, 1 MiB per call, side by side in
one run: the module against every other implementation this machine has
(raw libcrypto through feistel_raw.c, des_refs.cpp and raw_ceiling.c; Crypto++
through feistel_cryptopp.cpp, des_refs.cpp and cryptopp_ref.cpp; Botan through
des_refs.cpp; `cryptography`; pycryptodome).

Each run times every case once, in turn, so that a slow patch of the machine
falls on all implementations alike. A cell is the median MB/s over the runs
with its spread ((max - min) / median). The reference column is the fastest
other implementation of that case on this machine, whichever it is. Before
timing, every peer run in this process is given a short message and must
return the module's bytes for the same key and IV, or it is left out of that
case (and the notes say so). A peer that is not there shows as missing.

  PYTHONPATH=<build dir> python3 bench/directions.py [--runs 5] [--out FILE]
"""
import argparse
import os
import statistics
import sys
import tempfile

import Ocelot

import des_peers
import feistel_peers
import native
import peers
from cases import CIPHERS, IV, KEY
from harness import MIB, Budget

IMPLS = ["Ocelot", "libcrypto", "Crypto++", "Botan", "cryptography", "pycryptodome"]
FEISTEL = {"bf": "Blowfish", "cast": "CAST", "rc2": "RC2"}   # raw prefix -> feistel_peers' name
CRYPTOPP_OWN = {"IDEA": "IDEA", "RC5-32/12": "RC5"}           # case label -> cryptopp_ref's name


def ocelot_factory(case, mode, enc):
    def make(data):
        handle, encrypt = peers.ocelot_cipher(case, mode)
        fn = encrypt if enc or case.stream else getattr(Ocelot, case.ocelot + "_decrypt")
        return lambda: fn(handle, data)
    return make


def python_factory(peer, case, mode, enc):
    if peer.cipher(case, mode, decrypt=not enc) is None:
        return None

    def make(data):
        fn = peer.cipher(case, mode, decrypt=not enc)
        return lambda: fn(data)
    return make


def factories(case, mode, enc, raw_feistel, raw_ceiling, des_libs):
    found = {"Ocelot": ocelot_factory(case, mode, enc)}
    if case.raw in FEISTEL and raw_feistel.lib is not None:
        found["libcrypto"] = lambda d: raw_feistel.runner(case.raw, mode, enc, d)
    elif case.raw in ("des", "des3"):
        triple = int(case.raw == "des3")
        for name, lib in des_libs.items():
            def make(d, lib=lib, triple=triple):
                run = des_peers.native_runner(lib, triple, ("ECB", "CBC", "CFB").index(mode) + 1, int(enc))
                return lambda: run(d)
            found[name] = make
    elif case.stream and raw_ceiling.available:
        found["libcrypto"] = lambda d: raw_ceiling.cipher(case, mode, d)
    for name, peer in (("cryptography", peers.cryptography), ("pycryptodome", peers.pycryptodome)):
        make = python_factory(peer, case, mode, enc)
        if make:
            found[name] = make
    return found


def seconds_per_call(call):
    return feistel_peers.seconds_per_call(call)


def collect(runs, log=sys.stderr):
    """{(label, mode, enc): {impl: [MB/s per run]}}, notes."""
    # The helpers' raw loops read their module's key and IV when a runner is made.
    feistel_peers.KEY, feistel_peers.IV = KEY, IV
    des_peers.KEY, des_peers.IV = KEY, IV
    data = os.urandom(MIB)
    probe = os.urandom(64)
    notes = []
    with tempfile.TemporaryDirectory(prefix="ocelot-directions-") as work:
        raw_feistel = feistel_peers.Raw(work)
        raw_ceiling = native.RawCeiling(work)
        des_libs, des_notes = des_peers.native_references(work)
        feistel_cpp = feistel_peers.CryptoPP(work, MIB)
        own_cpp = native.CryptoppReference(work)
        notes += [n for n in (raw_feistel.note, raw_ceiling.note, feistel_cpp.note, own_cpp.note) if n]
        notes += des_notes
        cases = {}
        for case in CIPHERS:
            for mode in case.modes:
                for enc in ((True,) if case.stream else (True, False)):
                    made = factories(case, mode, enc, raw_feistel, raw_ceiling, des_libs)
                    reference = bytes(made["Ocelot"](probe)())
                    runners = {}
                    for impl, make in made.items():
                        got = make(probe)() if impl != "Ocelot" else reference
                        if got is None:
                            notes.append(f"{case.label} {mode}: {impl}'s loop returns no bytes here, output not compared")
                        elif bytes(got[:len(probe)]) != reference:
                            notes.append(f"{case.label} {mode} {'enc' if enc else 'dec'}: {impl}'s output "
                                         "differs from the module's, not timed")
                            continue
                        runners[impl] = make(data)
                    cases[(case.label, mode, enc)] = runners
        results = {key: {impl: [] for impl in IMPLS} for key in cases}
        for run in range(runs):
            for key, runners in cases.items():
                for impl, call in runners.items():
                    results[key][impl].append(MIB / seconds_per_call(call) / 1e6)
            for (name, mode, enc), mbps in feistel_cpp.run_once().items():
                label = {"Blowfish": "Blowfish", "CAST": "CAST-128", "RC2": "RC2"}.get(name)
                if (label, mode, enc) in results:
                    results[(label, mode, enc)]["Crypto++"].append(mbps)
            own_cpp.run(MIB, Budget(0.02, 3))
            for label, name in CRYPTOPP_OWN.items():
                for mode in ("ECB", "CBC", "CFB"):
                    mbps = own_cpp.mbps(name, mode)
                    if mbps:
                        results[(label, mode, True)]["Crypto++"].append(mbps)
            print(f"directions: run {run + 1} of {runs} done", file=log, flush=True)
    if feistel_cpp.exe or own_cpp.results:
        notes.append("Crypto++ runs in its own process, so its output is not compared; "
                     "its IDEA and RC5 are timed encrypting only")
    return results, notes


class Stat:
    def __init__(self, values):
        self.values = values
        self.median = statistics.median(values) if values else None
        self.spread = (max(values) - min(values)) / self.median if values else None

    def cell(self):
        return "missing" if self.median is None else f"{self.median:.1f} ±{100 * self.spread:.0f}%"


def summarise(results):
    """Rows: (label, mode, enc, {impl: Stat}, fastest other impl or None)."""
    rows = []
    for (label, mode, enc), per in results.items():
        stats = {impl: Stat(v) for impl, v in per.items()}
        others = [(s.median, impl) for impl, s in stats.items() if impl != "Ocelot" and s.median]
        rows.append((label, mode, enc, stats, max(others)[1] if others else None))
    return rows


def table(rows, runs):
    lines = [f"1 MiB per call; MB/s (10^6 bytes), median ±spread of {runs} runs; "
             "reference = the fastest other implementation of that case on this machine",
             "", "| cipher | mode | dir | " + " | ".join(IMPLS) + " | reference | Ocelot / reference |",
             "|" + "---|" * (len(IMPLS) + 5)]
    for label, mode, enc, stats, best in rows:
        ratio = f"{stats['Ocelot'].median / stats[best].median:.2f}" if best else "missing"
        lines.append(f"| {label} | {mode} | {'enc' if enc else 'dec'} | "
                     + " | ".join(stats[i].cell() for i in IMPLS) + f" | {best or 'missing'} | {ratio} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--out", help="also write the table (Markdown) to this file")
    args = parser.parse_args()
    runs = max(5, args.runs)
    results, notes = collect(runs)
    text = "\n".join(table(summarise(results), runs) + [""] + [f"- {n}" for n in notes])
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
