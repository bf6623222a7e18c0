#!/usr/bin/env python3
"""Blowfish, CAST-128 and RC2 side by side at one buffer size: the module
against libcrypto's own loops with nothing around them (feistel_raw.c through
ctypes), `cryptography`, pycryptodome and Crypto++ (feistel_cryptopp.cpp),
every mode, both directions.

  PYTHONPATH=<build dir> python3 bench/feistel_peers.py [--runs 7] [--bytes 1048576] [--out FILE]

Each run times every case once, in turn (a case: calls of one buffer each,
batched to some 20 ms, best of three batches), so a slow patch of the
machine hits all of them alike. The table gives, per case, each
implementation's median MB/s over the runs with its spread ((max - min) /
median), then the module's median over raw libcrypto's and over the fastest
other implementation's. A peer that is missing, or lacks a cipher or mode,
shows '-'; so does one whose output on a short message differs from the
module's (cryptography's RC2 takes the key's length as its effective key
bits, the module always 1024), which the table's notes name. Pin the process to one core (taskset -c N) for steadier figures.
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
import warnings

import Ocelot

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = bytes((i * 17 + 1) & 0xFF for i in range(16))
IV = bytes(8)
CIPHERS = [  # name, module class, libcrypto loop prefix
    ("Blowfish", "BlowfishCipher", "bf"),
    ("CAST", "CASTCipher", "cast"),
    ("RC2", "RC2Cipher", "rc2"),
]
MODES = ["ECB", "CBC", "CFB"]
IMPLS = ["ocelot", "openssl", "cryptography", "pycryptodome", "cryptopp"]


def compile_quietly(command):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=180)
    except OSError as e:
        return str(e)
    return None if done.returncode == 0 else (done.stderr.strip().splitlines() or ["?"])[0]


class Raw:
    def __init__(self, workdir):
        self.lib, self.note = None, None
        cc = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")
        target = os.path.join(workdir, "feistel_raw.so")
        problem = "no C compiler" if cc is None else compile_quietly(
            [cc, "-O2", "-shared", "-fPIC", "-o", target, os.path.join(HERE, "feistel_raw.c"), "-lcrypto"])
        if problem:
            self.note = f"raw libcrypto column skipped: {problem}"
            return
        self.lib = ctypes.CDLL(target)

    def runner(self, prefix, mode, enc, data):
        if self.lib is None:
            return None
        size_fn = getattr(self.lib, prefix + "_schedule_size")
        size_fn.restype = ctypes.c_size_t
        schedule = ctypes.create_string_buffer(size_fn())
        getattr(self.lib, prefix + "_key")(schedule, KEY, ctypes.c_size_t(len(KEY)))
        fn = getattr(self.lib, prefix + "_run")
        fn.restype = None
        iv = ctypes.create_string_buffer(IV, 8)
        out = ctypes.create_string_buffer(len(data))
        n = ctypes.c_size_t(len(data))
        m = ctypes.c_int(MODES.index(mode) + 1)
        e = ctypes.c_int(1 if enc else 0)

        def call():
            fn(schedule, m, e, iv, data, out, n)
            return out.raw
        return call


class CryptoPP:
    def __init__(self, workdir, nbytes):
        self.exe, self.note, self.nbytes = None, None, nbytes
        cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
        target = os.path.join(workdir, "feistel_cryptopp")
        problem = "no C++ compiler"
        if cxx:
            for library in ("-lcryptopp", "-lcrypto++"):
                problem = compile_quietly([cxx, "-O2", "-std=c++17", "-o", target,
                                           os.path.join(HERE, "feistel_cryptopp.cpp"), library])
                if problem is None:
                    self.exe = target
                    return
        self.note = f"Crypto++ column skipped: {problem} (libcrypto++-dev provides the library)"

    def run_once(self):
        """Every Crypto++ case once: {(cipher, mode, enc): MB/s}."""
        if self.exe is None:
            return {}
        done = subprocess.run([self.exe, str(self.nbytes)], capture_output=True, text=True, timeout=600,
                              check=True)
        result = {}
        for line in done.stdout.splitlines():
            cipher, mode, direction, mbps = line.split()
            result[(cipher, mode, direction == "enc")] = float(mbps)
        return result


def ocelot_runner(cls, mode, enc, data):
    handle = getattr(Ocelot, "new_" + cls)(KEY, getattr(Ocelot, mode), IV)
    fn = getattr(Ocelot, cls + ("_encrypt" if enc else "_decrypt"))
    return lambda: fn(handle, data)


def pycryptodome_runner(name, mode, enc, data):
    try:
        from Crypto.Cipher import ARC2, Blowfish, CAST
    except ImportError:
        return None
    module = {"Blowfish": Blowfish, "CAST": CAST, "RC2": ARC2}[name]
    kwargs = {"effective_keylen": 1024} if name == "RC2" else {}
    if mode == "ECB":
        obj = module.new(KEY, module.MODE_ECB, **kwargs)
    elif mode == "CBC":
        obj = module.new(KEY, module.MODE_CBC, iv=IV, **kwargs)
    else:
        obj = module.new(KEY, module.MODE_CFB, iv=IV, segment_size=64, **kwargs)
    fn = obj.encrypt if enc else obj.decrypt
    return lambda: fn(data)


def cryptography_runner(name, mode, enc, data):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            from cryptography.hazmat.decrepit.ciphers import algorithms
            from cryptography.hazmat.primitives.ciphers import Cipher, modes
        algorithm = {"Blowfish": algorithms.Blowfish, "CAST": algorithms.CAST5, "RC2": algorithms.RC2}[name](KEY)
        m = {"ECB": modes.ECB(), "CBC": modes.CBC(IV), "CFB": modes.CFB(IV)}[mode]
        cipher = Cipher(algorithm, m)
        ctx = cipher.encryptor() if enc else cipher.decryptor()
    except Exception:   # an older version, or a mode it does not offer for this cipher
        return None
    return lambda: ctx.update(data)


def agrees(runner_factory, reference, probe):
    """Whether a fresh object of this implementation gives the module's bytes
    on a short message (a peer with another key rule is left out, not timed)."""
    call = runner_factory(probe)
    return call is not None and bytes(call()[:len(probe)]) == reference


def seconds_per_call(call):
    call()
    calls = 1
    while True:
        t0 = time.perf_counter()
        for _ in range(calls):
            call()
        if time.perf_counter() - t0 >= 0.02:
            break
        calls *= 2
    best = float("inf")
    for _ in range(3):
        t0 = time.perf_counter()
        for _ in range(calls):
            call()
        best = min(best, (time.perf_counter() - t0) / calls)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--bytes", type=int, default=1 << 20)
    parser.add_argument("--out", help="also write the table (Markdown) to this file")
    args = parser.parse_args()
    nbytes = args.bytes // 8 * 8
    data = os.urandom(nbytes)

    with tempfile.TemporaryDirectory() as workdir:
        raw, cryptopp = Raw(workdir), CryptoPP(workdir, nbytes)
        cases, differs = {}, []
        probe = os.urandom(64)
        for name, cls, prefix in CIPHERS:
            for mode in MODES:
                for enc in (True, False):
                    factories = {
                        "ocelot": lambda d, c=cls, m=mode, e=enc: ocelot_runner(c, m, e, d),
                        "openssl": lambda d, p=prefix, m=mode, e=enc: raw.runner(p, m, e, d),
                        "cryptography": lambda d, n=name, m=mode, e=enc: cryptography_runner(n, m, e, d),
                        "pycryptodome": lambda d, n=name, m=mode, e=enc: pycryptodome_runner(n, m, e, d),
                    }
                    reference = bytes(factories["ocelot"](probe)())
                    runners = {}
                    for impl, make in factories.items():
                        call = make(data)
                        if call is not None and impl != "ocelot" and not agrees(make, reference, probe):
                            differs.append(f"{impl} {name} {mode} {'enc' if enc else 'dec'}")
                            call = None
                        runners[impl] = call
                    cases[(name, mode, enc)] = runners
        results = {key: {impl: [] for impl in IMPLS} for key in cases}
        for run in range(args.runs):
            for key, runners in cases.items():
                for impl, call in runners.items():
                    if call is not None:
                        results[key][impl].append(nbytes / seconds_per_call(call) / 1e6)
            for key, mbps in cryptopp.run_once().items():
                if key in results:
                    results[key]["cryptopp"].append(mbps)
            print(f"run {run + 1} of {args.runs} done", file=sys.stderr)

    lines = [f"{nbytes} bytes per call, {args.runs} runs, MB/s (10^6 bytes): median (spread = (max - min) / median)",
             f"Ocelot {getattr(Ocelot, '__version__', '?')}; OCELOT_PORTABLE={os.environ.get('OCELOT_PORTABLE', '')}",
             ""]
    for note in (raw.note, cryptopp.note):
        if note:
            lines.append(f"note: {note}")
    if differs:
        lines.append("not timed, output differs from the module's on the same key and IV: " + ", ".join(differs))
    lines.append("Crypto++'s output is not compared (it runs in its own process).")
    header = "| cipher | mode | dir | " + " | ".join(IMPLS) + " | ocelot / openssl | ocelot / fastest other |"
    lines += [header, "|" + "---|" * (header.count("|") - 1)]
    for (name, mode, enc), per_impl in results.items():
        medians = {impl: statistics.median(v) for impl, v in per_impl.items() if v}
        cells = []
        for impl in IMPLS:
            v = per_impl[impl]
            cells.append("-" if not v else f"{medians[impl]:.1f} ({100 * (max(v) - min(v)) / medians[impl]:.0f}%)")
        ours = medians["ocelot"]
        vs_raw = f"{ours / medians['openssl']:.2f}" if "openssl" in medians else "-"
        others = [m for impl, m in medians.items() if impl != "ocelot"]
        vs_best = f"{ours / max(others):.2f}" if others else "-"
        lines.append(f"| {name} | {mode} | {'enc' if enc else 'dec'} | " + " | ".join(cells) +
                     f" | {vs_raw} | {vs_best} |")
    text = "\n".join(lines)
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
