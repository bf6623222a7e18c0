#!/usr/bin/env python3
"""Every cipher, every mode, both directions, 1 MiB per call, side by side in
one run: the module against every other implementation this machine has
(libcrypto's low-level functions, Crypto++ and Botan through
library_peers.cpp; `cryptography`; pycryptodome), and optionally against
another build of the module.

Each run times every case once, in turn, so that a slow patch of the machine
falls on all implementations alike. A cell is the median MB/s over the runs
with its spread ((max - min) / median). The reference column is the fastest
other implementation of that case on this machine, whichever it is (an older
build of the module is not a candidate). Before timing, every peer is given a
short message and must return the module's bytes for the same key and IV, or
it is left out of that case (and the notes say so). A peer that is not there
shows as missing.

  PYTHONPATH=<build dir> python3 bench/directions.py [--runs 5] [--only IDEA --only DES ...]
      [--old OLD_BUILD_DIR] [--out FILE]

--only keeps the ciphers whose label starts with one of the words given;
--old times an older build's module beside this one (run it with
OCELOT_PORTABLE=1 as well to see the portable paths).
"""
import argparse
import os
import statistics
import sys
import tempfile

import Ocelot

import peer_loading
import peers
from cases import CIPHERS, IV
from harness import MIB, emit, seconds_per_call

LIBRARIES = [name for name, _, _ in peer_loading.LIBRARIES]
IMPLS = ["Ocelot", *LIBRARIES, "cryptography", "pycryptodome"]
OLD = "old build"


def module_factory(module, case, mode, enc):
    def make(data):
        if case.stream:
            handle = module.new_RC4Cipher(case.key, 1)
        else:
            extra = (case.rounds,) if case.rounds is not None else ()
            handle = getattr(module, "new_" + case.ocelot)(case.key, getattr(module, mode), IV, *extra)
        fn = getattr(module, case.ocelot + ("_encrypt" if enc or case.stream else "_decrypt"))
        return lambda: fn(handle, data)
    return make


def library_factory(library, case, mode, enc):
    if library.cipher(case, mode, enc) is None:
        return None

    def make(data):
        run = library.cipher(case, mode, enc)
        return lambda: run(data)
    return make


def python_factory(peer, case, mode, enc):
    if peer.cipher(case, mode, decrypt=not enc) is None:
        return None

    def make(data):
        fn = peer.cipher(case, mode, decrypt=not enc)
        return lambda: fn(data)
    return make


def factories(case, mode, enc, libraries, old=None):
    found = {"Ocelot": module_factory(Ocelot, case, mode, enc)}
    if old is not None:
        found[OLD] = module_factory(old, case, mode, enc)
    for name, library in libraries.items():
        make = library_factory(library, case, mode, enc)
        if make:
            found[name] = make
    for name, peer in (("cryptography", peers.cryptography), ("pycryptodome", peers.pycryptodome)):
        make = python_factory(peer, case, mode, enc)
        if make:
            found[name] = make
    return found


def selected(only):
    return [c for c in CIPHERS if not only or any(c.label.startswith(word) for word in only)]


def collect(runs, log=sys.stderr, only=None, old_build=None):
    """{(label, mode, enc): {impl: [MB/s per run]}}, notes, {library: version}."""
    data = os.urandom(MIB)
    probe = os.urandom(64)
    notes = []
    with tempfile.TemporaryDirectory(prefix="ocelot-directions-") as work:
        libraries, lib_notes = peer_loading.library_peers(work)
        notes += lib_notes
        old = peer_loading.load_build(old_build, "build_old", work) if old_build else None
        cases = {}
        for case in selected(only):
            for mode in case.modes:
                for enc in ((True,) if case.stream else (True, False)):
                    made = factories(case, mode, enc, libraries, old)
                    # Agreement first, each on a fresh object so that every chain starts at the IV.
                    reference = bytes(made["Ocelot"](probe)())
                    runners = {}
                    for impl, make in made.items():
                        if impl != "Ocelot" and bytes(make(probe)()[:len(probe)]) != reference:
                            notes.append(f"{case.label} {mode} {'enc' if enc else 'dec'}: {impl}'s output "
                                         "differs from the module's, not timed")
                            continue
                        runners[impl] = make(data)
                    cases[(case.label, mode, enc)] = runners
        impls = IMPLS + ([OLD] if old else [])
        results = {key: {impl: [] for impl in impls} for key in cases}
        for run in range(runs):
            for key, runners in cases.items():
                for impl, call in runners.items():
                    results[key][impl].append(MIB / seconds_per_call(call) / 1e6)
            print(f"directions: run {run + 1} of {runs} done", file=log, flush=True)
    return results, notes, {name: lib.version for name, lib in libraries.items()}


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
        others = [(s.median, impl) for impl, s in stats.items() if impl not in ("Ocelot", OLD) and s.median]
        rows.append((label, mode, enc, stats, max(others)[1] if others else None))
    return rows


def table(rows, runs):
    impls = IMPLS + ([OLD] if rows and OLD in rows[0][3] else [])
    old = [f"Ocelot / {OLD}"] if OLD in impls else []
    lines = [f"1 MiB per call; MB/s (10^6 bytes), median ±spread of {runs} runs; "
             "reference = the fastest other implementation of that case on this machine",
             "", "| cipher | mode | dir | " + " | ".join(impls + ["reference", "Ocelot / reference"] + old) + " |",
             "|" + "---|" * (len(impls) + 5 + len(old))]
    for label, mode, enc, stats, best in rows:
        ratio = f"{stats['Ocelot'].median / stats[best].median:.2f}" if best else "missing"
        extra = [f"{stats['Ocelot'].median / stats[OLD].median:.2f}" if stats[OLD].median else "missing"] if old else []
        lines.append(f"| {label} | {mode} | {'enc' if enc else 'dec'} | "
                     + " | ".join([stats[i].cell() for i in impls] + [best or "missing", ratio] + extra) + " |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", action="append", help="only the ciphers whose label starts with this (repeatable)")
    parser.add_argument("--old", help="build directory of an older module, timed beside this one")
    parser.add_argument("--out", help="also write the table (Markdown) to this file")
    args = parser.parse_args()
    runs = max(5, args.runs)
    results, notes, versions = collect(runs, only=args.only, old_build=args.old)
    portable = os.environ.get("OCELOT_PORTABLE") == "1"
    title = [f"Ocelot {getattr(Ocelot, '__version__', '?')}{' with OCELOT_PORTABLE=1' if portable else ''}; "
             + ", ".join(f"{k}: {v}" for k, v in versions.items()), ""]
    text = "\n".join(title + table(summarise(results), runs) + [""] + [f"- {n}" for n in notes])
    emit(text, args.out)


if __name__ == "__main__":
    main()
