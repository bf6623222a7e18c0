"""The SIMD level forced from the environment (ciphers/util/cpu_features.cpp):
OCELOT_MAX_ISA=portable|sse2|avx2 and OCELOT_PORTABLE=1, as the C++ answers
them against the processor's flags, and the module's ciphers and SHA-1 giving
the same bytes at every level."""
import hashlib
import os
import platform
import subprocess
import sys
import textwrap

import pytest

from cipher_runs import build_native_check, cpu_flags

X86 = platform.machine().lower() in ("x86_64", "amd64", "i686", "i386")


def processor():
    """What the processor has, from /proc/cpuinfo: the answers of a run that is
    not held back."""
    flags = cpu_flags()
    if not flags:
        pytest.skip("no /proc/cpuinfo to hold the answers to")
    has = lambda *names: all(f" {n}" in flags for n in names)   # noqa: E731
    return {"sse2": X86, "avx2": X86 and has("avx2"), "sha_ni": X86 and has("sha_ni", "sse4_1"),
            "bmi2": X86 and has("bmi1", "bmi2")}


# (OCELOT_PORTABLE, OCELOT_MAX_ISA, the level in effect); None leaves the variable out.
LEVELS = [
    (None, None, "all"),
    (None, "", "all"),
    (None, "avx2", "all"),
    (None, "sse2", "sse2"),
    (None, "portable", "portable"),
    ("0", "sse2", "sse2"),
    ("1", None, "portable"),
    ("1", "avx2", "portable"),
    ("1", "sse2", "portable"),
    # a misspelt level runs no more than the lowest
    (None, "AVX2", "portable"),
    (None, "avx512", "portable"),
]


@pytest.fixture(scope="module")
def level_check():
    return build_native_check("cpu_level_check")


@pytest.mark.parametrize("portable, max_isa, level", LEVELS)
def test_the_level_the_environment_allows(level_check, portable, max_isa, level):
    env = {k: v for k, v in os.environ.items() if k not in ("OCELOT_PORTABLE", "OCELOT_MAX_ISA")}
    if portable is not None:
        env["OCELOT_PORTABLE"] = portable
    if max_isa is not None:
        env["OCELOT_MAX_ISA"] = max_isa
    result = subprocess.run([str(level_check)], capture_output=True, text=True, timeout=30, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "cpu level checks passed" in result.stdout
    words = result.stdout.split()
    answers = {name: words[words.index(name) + 1] == "1" for name in ("sse2", "avx2", "sha_ni", "bmi2")}
    expected = processor()
    if level != "all":
        expected = dict.fromkeys(expected, False) | {"sse2": expected["sse2"] and level == "sse2"}
    assert answers == expected, result.stdout


# Every direction that runs blocks side by side (ECB both ways, CBC and CFB
# decryption, CTR) over enough data for every lane count, for each cipher
# with more than one form, and SHA-1, whose compression has four.
DIGEST_OF_OUTPUTS = textwrap.dedent("""
    import hashlib
    import ocelot_crypto
    from ocelot_crypto import DES, DES3, DESX, IDEA, RC2, RC5, Blowfish, CAST
    data = bytes(range(256)) * 129 + b"tail of a few blocks...."
    keys = ((DES, b"k" * 8), (DES3, b"0123456789abcdefFEDCBA98"), (DESX, bytes(range(24))), (IDEA, b"k" * 16),
            (RC2, b"k" * 16), (RC5, b"k" * 16), (Blowfish, b"k" * 16), (CAST, b"k" * 16))
    for m, k in keys:
        outs = [m.new(k, m.MODE_ECB).encrypt(data), m.new(k, m.MODE_ECB).decrypt(data),
                m.new(k, m.MODE_CBC, iv=b"i" * 8).decrypt(data),
                m.new(k, m.MODE_CFB, iv=b"i" * 8, segment_size=64).decrypt(data),
                m.new(k, m.MODE_CTR, nonce=b"abcd").encrypt(data)]
        print(m.__name__, hashlib.sha256(b"".join(outs)).hexdigest())
    print("sha1", ocelot_crypto.sha1(data).hexdigest())
""")


def outputs(env):
    result = subprocess.run([sys.executable, "-c", DIGEST_OF_OUTPUTS], capture_output=True, text=True,
                            timeout=60, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout.splitlines()


def test_every_level_gives_the_same_bytes():
    base = {k: v for k, v in os.environ.items() if k not in ("OCELOT_PORTABLE", "OCELOT_MAX_ISA")}
    by_level = {level: outputs(dict(base, OCELOT_MAX_ISA=level)) for level in ("avx2", "sse2", "portable")}
    assert len(by_level["avx2"]) == 9
    # SHA-1 against hashlib too, so that all levels agreeing on a wrong digest fails
    data = bytes(range(256)) * 129 + b"tail of a few blocks...."
    assert by_level["avx2"][-1] == f"sha1 {hashlib.sha1(data).hexdigest()}"
    assert by_level["sse2"] == by_level["avx2"]
    assert by_level["portable"] == by_level["avx2"]
