#!/usr/bin/env python3
"""Small calls of two builds of the module, side by side in one process.

Loads the module from each of two build directories (say, before and after
a change, or the usual build and one against the limited API) and times the
calls whose fixed cost the interface decides: a handle check, an 8-byte
encrypt, the small digest operations, a constructor and its delete, the hex
functions. Each repetition times every case on both builds in turn (best of
a few short batches); the report gives, per case and build, the median and
the spread of the repetitions, and holds the second build to the regression
rule: its median speed at least the first's minus max(2 %, the first's spread).

  python3 bench/side_by_side.py OLD_BUILD_DIR NEW_BUILD_DIR [--repetitions N] [--only TEXT ...]

`make bench-abi3` runs it on the usual build and one against the limited API.
Unlike bench/compare_builds.py, which covers throughput too, every call here is
timed as timeit's statement with its function and arguments in locals, with no
Python function around it, so that a few nanoseconds' difference between two
builds is not diluted by the cost of the timing itself.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Budget, builds_side_by_side, print_table, timeit_of, two_builds_arguments  # noqa: E402
from small_calls import load_build  # noqa: E402

BUDGET = Budget(0.02, 3)
IV = bytes(8)


def cases(m):
    """label -> timeit runner, for one build. Objects made here live for the run."""
    runners = {}
    block = bytes(8)
    for cls, key in [("RC2Cipher", b"k" * 16), ("BlowfishCipher", b"k" * 16), ("CASTCipher", b"k" * 16),
                     ("IDEACipher", b"k" * 16), ("DESCipher", b"k" * 8), ("DES3Cipher", b"k" * 16)]:
        h = getattr(m, f"new_{cls}")(key, m.CBC, IV)
        runners[f"{cls}_encrypt 8 B CBC"] = timeit_of("f(h, d)", f=getattr(m, f"{cls}_encrypt"), h=h, d=block)
    h = m.new_RC5Cipher(b"k" * 16, m.CBC, IV, 12)
    runners["RC5Cipher_encrypt 8 B CBC"] = timeit_of("f(h, d)", f=m.RC5Cipher_encrypt, h=h, d=block)
    h = m.new_RC4Cipher(b"k" * 16, m.ECB)
    runners["RC4Cipher_encrypt 8 B"] = timeit_of("f(h, d)", f=m.RC4Cipher_encrypt, h=h, d=block)

    bf = m.new_BlowfishCipher(b"k" * 16, m.CBC, IV)
    runners["getmode (handle check)"] = timeit_of("f(h)", f=m.StreamCipher_getmode, h=bf)
    runners["getmode, two handle objects"] = timeit_of("f(a); f(b)", f=m.StreamCipher_getmode, a=bf,
                                                       b=bytes(bytearray(bf)))
    runners["getmode, two str handles"] = timeit_of("f(a); f(b)", f=m.StreamCipher_getmode, a=bf.decode(),
                                                    b="".join(bf.decode()))
    runners["BlockCipher_reinit"] = timeit_of("f(h, iv)", f=m.BlockCipher_reinit, h=bf, iv=IV)
    runners["new + delete Blowfish"] = timeit_of("d(n(k, 2, iv))", n=m.new_BlowfishCipher, d=m.delete_StreamCipher,
                                                 k=b"k" * 16, iv=IV)
    for cls, args in [("StreamCipher", (b"k", 1)), ("BlockCipher", (b"k", 2, IV)), ("RC2Cipher", (b"k" * 16, 2, IV)),
                      ("RC4Cipher", (b"k" * 16, 1)), ("RC5Cipher", (b"k" * 16, 2, IV, 12)),
                      ("IDEACipher", (b"k" * 16, 2, IV)), ("DESCipher", (b"k" * 8, 2, IV)),
                      ("DES3Cipher", (b"k" * 16, 2, IV)), ("CASTCipher", (b"k" * 16, 2, IV))]:
        runners[f"new + delete {cls}"] = timeit_of("d(n(*a))", n=getattr(m, f"new_{cls}"), d=m.delete_StreamCipher, a=args)
    for cls in ("Hash", "MD2Hash", "MD5Hash", "SHAHash", "RIPEMDHash"):
        runners[f"new + delete {cls}"] = timeit_of("d(n(b''))", n=getattr(m, f"new_{cls}"), d=m.delete_Hash)

    for cls in ("MD5Hash", "SHAHash"):
        h = getattr(m, f"new_{cls}")(b"")
        state = getattr(m, f"{cls}_getstate")(h)
        runners[f"{cls}_update 0 B"] = timeit_of("f(h, d)", f=getattr(m, f"{cls}_update"), h=h, d=b"")
        runners[f"{cls}_update 64 B"] = timeit_of("f(h, d)", f=getattr(m, f"{cls}_update"), h=h, d=bytes(64))
        runners[f"{cls}_digest"] = timeit_of("f(h)", f=getattr(m, f"{cls}_digest"), h=h)
        runners[f"{cls}_getstate"] = timeit_of("f(h)", f=getattr(m, f"{cls}_getstate"), h=h)
        runners[f"{cls}_setstate"] = timeit_of("f(h, s)", f=getattr(m, f"{cls}_setstate"), h=h, s=state)
    md5 = m.new_MD5Hash(b"")
    runners["MD5Hash_update str data"] = timeit_of("f(h, d)", f=m.MD5Hash_update, h=md5, d="abc")
    runners["MD5Hash_update bytearray data"] = timeit_of("f(h, d)", f=m.MD5Hash_update, h=md5, d=bytearray(3))
    runners["MD5Hash_update memoryview data"] = timeit_of("f(h, d)", f=m.MD5Hash_update, h=md5, d=memoryview(bytes(3)))
    runners["MD5Hash_update, handle made each call"] = timeit_of("f(t + b'p', d)", f=m.MD5Hash_update, t=md5[:-1], d=b"")
    runners["Hash_digest, MD5 handle and _class_ form"] = timeit_of(
        "f(a); f(b)", f=m.Hash_digest, a=md5, b=md5.replace(b"_MD5Hash_p", b"_class_MD5Hash_p"))
    runners["MD5Hash_hexdigest"] = timeit_of("f(h)", f=m.MD5Hash_hexdigest, h=md5)
    runners["str2hex 16 B"] = timeit_of("f(d)", f=m.str2hex, d=bytes(16))
    runners["hex2str 32 digits, str"] = timeit_of("f(d)", f=m.hex2str, d="00" * 16)
    return runners


def main():
    args = two_builds_arguments(__doc__, "old", "new", repetitions=7, only=True)
    builds = {"old": load_build(args.old, "old"), "new": load_build(args.new, "new")}
    runners = {name: {label: run for label, run in cases(m).items()
                      if not args.only or any(word in label for word in args.only)} for name, m in builds.items()}
    labels = list(runners["old"])
    if not labels:
        sys.exit("no call's name holds any of " + ", ".join(map(repr, args.only)))
    ns = builds_side_by_side(runners, args.repetitions, BUDGET)

    rows = []
    failed = 0
    for label in labels:
        old, new = ns[(label, "old")], ns[(label, "new")]
        # speed is 1 / time; the spread is half the range of the repetitions, relative to the median
        old_speed, new_speed = [1 / t for t in old], [1 / t for t in new]
        old_median, new_median = statistics.median(old_speed), statistics.median(new_speed)
        old_spread = (max(old_speed) - min(old_speed)) / 2 / old_median
        new_spread = (max(new_speed) - min(new_speed)) / 2 / new_median
        allowed = max(0.02, old_spread)
        ok = new_median >= old_median * (1 - allowed)
        failed += not ok
        rows.append((label, statistics.median(old), 100 * old_spread, statistics.median(new), 100 * new_spread,
                     new_median / old_median, f"-{100 * allowed:.1f}%", "ok" if ok else "SLOWER"))
    print(f"old: {builds['old'].__file__}\nnew: {builds['new'].__file__}")
    print_table(f"Small calls, old and new build side by side ({args.repetitions} repetitions)",
                [("call", "s"), ("old ns", ".1f"), ("spread %", ".1f"), ("new ns", ".1f"), ("spread %", ".1f"),
                 ("new/old speed", ".3f"), ("allowed", "s"), ("", "s")], rows,
                ["ns: median of the repetitions, each the best of 3 batches of >= 20 ms",
                 "spread: half the range of the repetitions' speeds, relative to their median",
                 "allowed: the new median speed may be this far under the old: max(2 %, old spread)"])
    print(f"{len(labels) - failed} of {len(labels)} calls within the regression rule")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
