#!/usr/bin/env python3
"""IDEA at 1 MiB per call, every mode in both directions, side by side in
one run: the module against an older build of it (optional), Botan,
Crypto++ and `cryptography` (whose IDEA needs OpenSSL's legacy provider),
whichever are there.

Each repetition times every implementation once per case, in turn, so a
slow moment of the machine falls on all of them alike. The table gives the
median MB/s with the spread (max - min over median) of the repetitions, and
the module's median over the older build's and over the fastest other
one's. Before timing, each peer's output on a short message is compared
with the module's; a peer that differs is left out of that case and says so.

  PYTHONPATH=<build dir> taskset -c N python3 bench/idea_peers.py [--old OLD_BUILD_DIR] [--repeat 7] [--markdown FILE]

Run it twice, with OCELOT_PORTABLE=1 the second time, to see the portable
rounds the module uses where there are no SIMD lanes.
"""
import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import Ocelot

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_builds import load  # noqa: E402

MIB = 1 << 20
KEY = bytes.fromhex("3b917c02e548ad166fd0238eb459c71a")
IV = bytes.fromhex("a1b2c3d4e5f60718")
MODES = (("ECB", 1), ("CBC", 2), ("CFB", 3))
REFERENCES = (("Botan", "BOTAN", ["-I/usr/include/botan-2", "-lbotan-2"]), ("Crypto++", "CRYPTOPP", ["-lcryptopp"]))


def native_references(workdir):
    found, notes = {}, []
    cxx = os.environ.get("CXX") or shutil.which("g++") or shutil.which("c++")
    for name, flag, libs in REFERENCES:
        if cxx is None:
            notes.append(f"{name}: no C++ compiler")
            continue
        target = os.path.join(workdir, f"idea_ref_{flag.lower()}.so")
        done = subprocess.run([cxx, "-std=c++20", "-O2", "-shared", "-fPIC", f"-DREF_{flag}",
                               os.path.join(HERE, "idea_refs.cpp"), *libs, "-o", target],
                              capture_output=True, text=True, timeout=300)
        if done.returncode:
            notes.append(f"{name}: not built ({(done.stderr.strip().splitlines() or ['?'])[0][:100]})")
            continue
        lib = ctypes.CDLL(target)
        lib.idea_ref_run.argtypes = [ctypes.c_int] * 2 + [ctypes.c_char_p] * 3 + [ctypes.c_void_p, ctypes.c_size_t]
        found[name] = lib
    return found, notes


def native_runner(lib, mode, enc):
    out = ctypes.create_string_buffer(MIB)

    def run(data):
        lib.idea_ref_run(mode, enc, KEY, IV, data, out, len(data))
        return out.raw[:len(data)]
    return run


def cryptography_runner(mode_name, enc):
    try:
        from cryptography.hazmat.primitives.ciphers import Cipher, modes
        try:
            from cryptography.hazmat.decrepit.ciphers.algorithms import IDEA
        except ImportError:
            from cryptography.hazmat.primitives.ciphers.algorithms import IDEA
        try:
            from cryptography.hazmat.decrepit.ciphers.modes import CFB
        except ImportError:
            CFB = modes.CFB
        mode = {"ECB": lambda: modes.ECB(), "CBC": lambda: modes.CBC(IV), "CFB": lambda: CFB(IV)}[mode_name]()
        c = Cipher(IDEA(KEY), mode)
        ctx = c.encryptor() if enc else c.decryptor()
    except Exception:   # IDEA missing from this build of OpenSSL
        return None
    return ctx.update


def ocelot_runner(module, mode_name, enc):
    handle = module.new_IDEACipher(KEY, getattr(module, mode_name), IV)
    crypt = module.IDEACipher_encrypt if enc else module.IDEACipher_decrypt
    return lambda data: crypt(handle, data)


def fresh_runners(refs, old, mode_name, mode, enc):
    runners = {"Ocelot": ocelot_runner(Ocelot, mode_name, enc)}
    if old is not None:
        runners["old build"] = ocelot_runner(old, mode_name, enc)
    for name, lib in refs.items():
        runners[name] = native_runner(lib, mode, enc)
    r = cryptography_runner(mode_name, enc)
    if r is not None:
        runners["cryptography"] = r
    return runners


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=7)
    ap.add_argument("--old", help="build directory of an older module, timed beside this one")
    ap.add_argument("--markdown")
    args = ap.parse_args()
    repeat = max(5, args.repeat)
    data = os.urandom(MIB)
    probe = os.urandom(67 * 8)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        sys.path.insert(0, work)
        old = load(args.old, "old_build", work) if args.old else None
        refs, notes = native_references(work)
        for mode_name, mode in MODES:
            for enc in (1, 0):
                # Agreement first, on fresh objects so every chain starts at the IV.
                expect = fresh_runners(refs, old, mode_name, mode, enc)["Ocelot"](probe)
                runners = fresh_runners(refs, old, mode_name, mode, enc)
                for name in list(runners):
                    if runners[name](probe) != expect:
                        notes.append(f"IDEA {mode_name} {'enc' if enc else 'dec'}: {name} disagrees, left out")
                        del runners[name]
                times = {name: [] for name in runners}
                for name, run in runners.items():
                    run(data)   # warm up
                for _ in range(repeat):
                    for name, run in runners.items():
                        t = time.perf_counter()
                        run(data)
                        times[name].append(time.perf_counter() - t)
                rows.append((f"IDEA {mode_name} {'encrypt' if enc else 'decrypt'}", times))
    names = ["Ocelot", "old build"] + [n for n, _, _ in REFERENCES] + ["cryptography"]

    def cell(ts):
        if not ts:
            return "missing"
        med = statistics.median(ts)
        return f"{MIB / med / 1e6:7.1f} ±{100 * (max(ts) - min(ts)) / med:4.1f}%"

    header = ["case"] + names + ["× old build", "× Botan", "× fastest other"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for case, times in rows:
        med = {n: statistics.median(t) for n, t in times.items()}
        others = [med[n] for n in med if n not in ("Ocelot", "old build")]
        ratio = lambda n: f"{med[n] / med['Ocelot']:.2f}" if n in med else "missing"  # noqa: E731
        vs_best = f"{min(others) / med['Ocelot']:.2f}" if others else "missing"
        lines.append("| " + " | ".join([case] + [cell(times.get(n)) for n in names]
                                       + [ratio("old build"), ratio("Botan"), vs_best]) + " |")
    portable = os.environ.get("OCELOT_PORTABLE") == "1"
    title = (f"IDEA, 1 MiB per call, MB/s median ±spread of {repeat} runs"
             f"{' (OCELOT_PORTABLE=1: portable rounds)' if portable else ''}")
    text = "\n".join([title, ""] + lines + [""] + [f"- {n}" for n in notes])
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
