"""`pgp -d` and `pgp -e` beside gpg on the same messages.

For each cipher, a message of SIZE random bytes (no compression, so the
cipher's work is what is timed, and an S2K of 1024 bytes, so the key's is
not) is made by gpg; then gpg --decrypt and `python -m ocelot_crypto pgp -d`
each read it into /dev/null, and `pgp -e` and gpg --symmetric each encrypt
the plaintext, as whole processes. A row for gpg's largest S2K count (65011712
bytes of SHA-1) times the key alone on a message of a few bytes. Medians of
RUNS interleaved runs; the ratio is gpg's time over ours (above 1: ours faster).

  cd bench && taskset -c 5 ../.venv/bin/python openpgp.py [--quick]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CIPHERS = ("IDEA", "3DES", "CAST5", "BLOWFISH")
PASS = "bench passphrase"


def timed(cmd, **kw):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    size, runs = (4 << 20, 3) if args.quick else (32 << 20, 7)
    gpg_path = shutil.which("gpg")
    if gpg_path is None:
        sys.exit("gpg is not installed")
    with tempfile.TemporaryDirectory(prefix="ocelot-pgp-bench-") as work:
        home = os.path.join(work, "home")
        os.mkdir(home, 0o700)
        gpg = [gpg_path, "--homedir", home, "--batch", "--yes", "--quiet", "--pinentry-mode", "loopback",
               "--passphrase", PASS]
        ours = [sys.executable, "-m", "ocelot_crypto", "pgp", "-pass", f"pass:{PASS}"]
        plain = os.path.join(work, "plain")
        with open(plain, "wb") as f:
            f.write(os.urandom(size))
        with open(os.path.join(work, "small"), "wb") as f:
            f.write(b"a few bytes")
        rows = []
        try:
            for cipher in CIPHERS:
                message = os.path.join(work, f"{cipher}.gpg")
                common = ["--symmetric", "--cipher-algo", cipher, "--compress-algo", "none", "--s2k-count", "1024"]
                subprocess.run(gpg + common + ["-o", message, plain], check=True)
                cases = {
                    "decrypt": (gpg + ["--decrypt", "-o", os.devnull, message],
                                ours + ["-d", "-in", message, "-out", os.devnull]),
                    "encrypt": (gpg + common + ["-o", os.devnull, plain],
                                ours + ["-e", "-cipher-algo", cipher, "-s2k-count", "1024", "-in", plain,
                                        "-out", os.devnull]),
                }
                for what, (theirs, mine) in cases.items():
                    a, b = [], []
                    for _ in range(runs):
                        a.append(timed(theirs))
                        b.append(timed(mine))
                    rows.append((f"{cipher} {what} {size >> 20} MiB", statistics.median(a), statistics.median(b)))
            keyed = os.path.join(work, "keyed.gpg")
            subprocess.run(gpg + ["--symmetric", "--cipher-algo", "CAST5", "--s2k-digest-algo", "SHA1",
                                  "--s2k-count", "65011712", "-o", keyed, os.path.join(work, "small")], check=True)
            a, b = [], []
            for _ in range(runs):
                a.append(timed(gpg + ["--decrypt", "-o", os.devnull, keyed]))
                b.append(timed(ours + ["-d", "-in", keyed, "-out", os.devnull]))
            rows.append(("S2K 65011712 bytes of SHA-1, 11-byte message", statistics.median(a), statistics.median(b)))
            # What starting each program costs before any work: the interpreter and its imports for ours.
            a = [timed([gpg_path, "--version"]) for _ in range(runs)]
            b = [timed([sys.executable, "-m", "ocelot_crypto", "pgp", "-help"]) for _ in range(runs)]
            rows.append(("start only (gpg --version, pgp -help)", statistics.median(a), statistics.median(b)))
        finally:
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)
    print("| case | gpg | pgp | gpg / pgp |")
    print("|---|---|---|---|")
    for name, theirs, mine in rows:
        print(f"| {name} | {theirs * 1e3:.0f} ms | {mine * 1e3:.0f} ms | {theirs / mine:.2f} |")


if __name__ == "__main__":
    main()
