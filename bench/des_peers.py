#!/usr/bin/env python3
"""DES and two-key triple DES at 1 MiB per call, every mode in both
directions, side by side in one run: the module against libcrypto's
low-level loops (what the module used to call), Crypto++, Botan,
`cryptography` and pycryptodome, whichever are there.

Each repetition times every implementation once per case, in turn, so a
slow moment of the machine falls on all of them alike. The table gives the
median MB/s with the spread (max - min over median) of the repetitions, and
the module's median over libcrypto's and over the fastest other one's.
Before timing, each peer's output on a short message is compared with the
module's; a peer that differs is left out of that case and says so.

  PYTHONPATH=<build dir> taskset -c N python3 bench/des_peers.py [--repeat 7] [--markdown FILE]

Run it twice, with OCELOT_PORTABLE=1 the second time, to see the table form
the module uses where AVX2 is missing.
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
MIB = 1 << 20
KEY = bytes.fromhex("3b917c02e548ad166fd0238eb459c71a")   # no weak half, halves differ
IV = bytes.fromhex("a1b2c3d4e5f60718")
MODES = (("ECB", Ocelot.ECB), ("CBC", Ocelot.CBC), ("CFB", Ocelot.CFB))
REFERENCES = (("libcrypto", "OPENSSL", ["-lcrypto"]), ("Crypto++", "CRYPTOPP", ["-lcryptopp"]),
              ("Botan", "BOTAN", ["-I/usr/include/botan-2", "-lbotan-2"]))


def native_references(workdir):
    found, notes = {}, []
    cxx = os.environ.get("CXX") or shutil.which("g++") or shutil.which("c++")
    for name, flag, libs in REFERENCES:
        if cxx is None:
            notes.append(f"{name}: no C++ compiler")
            continue
        target = os.path.join(workdir, f"des_ref_{flag.lower()}.so")
        done = subprocess.run([cxx, "-std=c++20", "-O2", "-shared", "-fPIC", f"-DREF_{flag}",
                               os.path.join(HERE, "des_refs.cpp"), *libs, "-o", target],
                              capture_output=True, text=True, timeout=300)
        if done.returncode:
            notes.append(f"{name}: not built ({(done.stderr.strip().splitlines() or ['?'])[0][:100]})")
            continue
        lib = ctypes.CDLL(target)
        lib.des_ref_run.argtypes = [ctypes.c_int] * 3 + [ctypes.c_char_p] * 3 + [ctypes.c_void_p, ctypes.c_size_t]
        found[name] = lib
    return found, notes


def native_runner(lib, triple, mode, enc):
    out = ctypes.create_string_buffer(MIB)

    def run(data):
        lib.des_ref_run(triple, mode, enc, KEY, IV, data, out, len(data))
        return out.raw[:len(data)]
    return run


def cryptography_runner(triple, mode_name, enc):
    try:
        from cryptography.hazmat.primitives.ciphers import Cipher, modes
        try:
            from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
        except ImportError:
            from cryptography.hazmat.primitives.ciphers.algorithms import TripleDES
    except ImportError:
        return None
    try:
        from cryptography.hazmat.decrepit.ciphers.modes import CFB
    except ImportError:
        CFB = modes.CFB
    key = KEY[:16] + KEY[:8] if triple else KEY[:8] * 3
    mode = {"ECB": lambda: modes.ECB(), "CBC": lambda: modes.CBC(IV), "CFB": lambda: CFB(IV)}[mode_name]()
    c = Cipher(TripleDES(key), mode)
    ctx = c.encryptor() if enc else c.decryptor()
    return ctx.update


def pycryptodome_runner(triple, mode_name, enc):
    try:
        from Crypto.Cipher import DES, DES3
    except ImportError:
        return None
    module = DES3 if triple else DES
    key = KEY[:16] if triple else KEY[:8]
    if mode_name == "ECB":
        c = module.new(key, module.MODE_ECB)
    elif mode_name == "CBC":
        c = module.new(key, module.MODE_CBC, iv=IV)
    else:
        c = module.new(key, module.MODE_CFB, iv=IV, segment_size=64)
    return c.encrypt if enc else c.decrypt


def ocelot_runner(triple, mode, enc):
    cls = "DES3Cipher" if triple else "DESCipher"
    handle = getattr(Ocelot, "new_" + cls)(KEY[:16] if triple else KEY[:8], mode, IV)
    crypt = getattr(Ocelot, cls + ("_encrypt" if enc else "_decrypt"))
    return lambda data: crypt(handle, data)


def fresh_runners(refs, triple, mode_name, mode, enc):
    runners = {"Ocelot": ocelot_runner(triple, mode, enc)}
    for name, lib in refs.items():
        runners[name] = native_runner(lib, triple, mode, enc)
    for name, make in (("cryptography", cryptography_runner), ("pycryptodome", pycryptodome_runner)):
        r = make(triple, mode_name, enc)
        if r is not None:
            runners[name] = r
    return runners


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=7)
    ap.add_argument("--markdown")
    args = ap.parse_args()
    repeat = max(5, args.repeat)
    data = os.urandom(MIB)
    probe = os.urandom(64 * 8)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        refs, notes = native_references(work)
        for triple, cname in ((0, "DES"), (1, "DES3")):
            for mode_name, mode in MODES:
                for enc in (1, 0):
                    # Agreement first, on fresh objects so every chain starts at the IV.
                    expect = fresh_runners(refs, triple, mode_name, mode, enc)["Ocelot"](probe)
                    runners = fresh_runners(refs, triple, mode_name, mode, enc)
                    for name in list(runners):
                        if runners[name](probe) != expect:
                            notes.append(f"{cname} {mode_name} {'enc' if enc else 'dec'}: {name} disagrees, left out")
                            del runners[name]
                    times = {name: [] for name in runners}
                    for name, run in runners.items():
                        run(data)   # warm up
                    for _ in range(repeat):
                        for name, run in runners.items():
                            t = time.perf_counter()
                            run(data)
                            times[name].append(time.perf_counter() - t)
                    rows.append((f"{cname} {mode_name} {'encrypt' if enc else 'decrypt'}", times))
    names = ["Ocelot"] + [n for n, _, _ in REFERENCES] + ["cryptography", "pycryptodome"]

    def cell(ts):
        if not ts:
            return "missing"
        med = statistics.median(ts)
        return f"{MIB / med / 1e6:7.1f} ±{100 * (max(ts) - min(ts)) / med:4.1f}%"

    header = ["case"] + names + ["× libcrypto", "× fastest other"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for case, times in rows:
        med = {n: statistics.median(t) for n, t in times.items()}
        others = [med[n] for n in med if n != "Ocelot"]
        vs_lib = f"{med['libcrypto'] / med['Ocelot']:.2f}" if "libcrypto" in med else "missing"
        vs_best = f"{min(others) / med['Ocelot']:.2f}" if others else "missing"
        lines.append("| " + " | ".join([case] + [cell(times.get(n)) for n in names] + [vs_lib, vs_best]) + " |")
    portable = os.environ.get("OCELOT_PORTABLE") == "1"
    title = (f"DES and triple DES, 1 MiB per call, MB/s median ±spread of {repeat} runs"
             f"{' (OCELOT_PORTABLE=1: table form)' if portable else ''}")
    text = "\n".join([title, ""] + lines + [""] + [f"- {n}" for n in notes])
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
