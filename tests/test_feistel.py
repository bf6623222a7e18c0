"""Blowfish, CAST-128 and RC2 against libcrypto's in every mode.

The module runs its own code for these three: several blocks side by side in
ECB, CBC decryption and CFB decryption (RC2's vectorised, 192 blocks at a time
where the processor has AVX2), one block at a time in CBC and CFB
encryption. Keys are drawn at every length the module accepts, past the
lengths each cipher uses; messages short (lane remainders) and past several
groups, cut into pieces at any byte (so CFB resumes at every position), and
run both ways; libcrypto, carrying its IV and CFB position across the same
pieces, says what each piece must give. The same check runs again in a child
interpreter with OCELOT_PORTABLE=1, and the C++ check of the cores (published
answers, libcrypto on random keys) in both forms.
"""
import ctypes
import ctypes.util
import functools
import pathlib
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from cipher_runs import build_native_check, cpu_flags, draw_pieces, flat_object, run_native_check, run_portable

ROOT = pathlib.Path(__file__).resolve().parent.parent
ECB, CBC, CFB = Ocelot.ECB, Ocelot.CBC, Ocelot.CFB

# Module class, libcrypto prefix, key lengths to draw (the module's least to
# past the most the cipher uses: 72, 16 and 128 bytes).
CIPHERS = {
    "Blowfish": ("BlowfishCipher", "BF", 1, 80),
    "CAST": ("CASTCipher", "CAST", 11, 20),
    "RC2": ("RC2Cipher", "RC2", 1, 140),
}


@functools.lru_cache(maxsize=None)
def libcrypto():
    name = ctypes.util.find_library("crypto")
    lib = ctypes.CDLL(name) if name else None
    if lib is None or not all(hasattr(lib, f"{p}_cfb64_encrypt") for _, p, _, _ in CIPHERS.values()):
        return None
    p, n, i, v = ctypes.c_char_p, ctypes.c_long, ctypes.c_int, ctypes.c_void_p
    lib.BF_set_key.argtypes = [v, i, p]
    lib.CAST_set_key.argtypes = [v, i, p]
    lib.RC2_set_key.argtypes = [v, i, p, i]
    for prefix in ("BF", "CAST", "RC2"):
        getattr(lib, prefix + "_ecb_encrypt").argtypes = [p, v, v, i]
        getattr(lib, prefix + "_cbc_encrypt").argtypes = [p, v, n, v, v, i]
        getattr(lib, prefix + "_cfb64_encrypt").argtypes = [p, v, n, v, v, v, i]
    return lib


class Reference:
    """libcrypto's cipher in one mode, its chaining state carried across calls."""

    def __init__(self, cipher, key, mode, iv):
        self.lib = lib = libcrypto()
        if lib is None:
            pytest.skip("libcrypto's Blowfish, CAST and RC2 functions are not available")
        self.prefix, self.mode = CIPHERS[cipher][1], mode
        self.key = ctypes.create_string_buffer(8192)   # larger than any of the three key structs
        if cipher == "RC2":
            lib.RC2_set_key(self.key, len(key), key, 1024)
        else:
            getattr(lib, self.prefix + "_set_key")(self.key, len(key), key)
        self.iv = ctypes.create_string_buffer(iv, 8)
        self.num = ctypes.c_int(0)

    def run(self, data, enc):
        lib, out = self.lib, ctypes.create_string_buffer(max(len(data), 1))
        if self.mode == ECB:
            ecb = getattr(lib, self.prefix + "_ecb_encrypt")
            for at in range(0, len(data), 8):
                ecb(data[at:at + 8], ctypes.byref(out, at), self.key, enc)
        elif self.mode == CBC:
            getattr(lib, self.prefix + "_cbc_encrypt")(data, out, len(data), self.key, self.iv, enc)
        else:
            getattr(lib, self.prefix + "_cfb64_encrypt")(data, out, len(data), self.key, self.iv,
                                                          ctypes.byref(self.num), enc)
        return out.raw[:len(data)]


def module_object(cipher, key, mode, iv):
    return flat_object(CIPHERS[cipher][0], key, mode, iv)


def message_blocks():
    # Within a few lanes, past several groups of the widest (32) with any
    # remainder, or past several of RC2's batches (192) and its tail groups.
    return st.one_of(st.integers(0, 20), st.integers(60, 300), st.integers(380, 800))


@pytest.mark.parametrize("mode", [ECB, CBC, CFB], ids=["ECB", "CBC", "CFB"])
@pytest.mark.parametrize("cipher", list(CIPHERS))
@settings(max_examples=25, deadline=None)
@given(data=st.data())
def test_every_mode_matches_libcrypto(cipher, mode, data):
    _, _, shortest, longest = CIPHERS[cipher]
    key, iv, pieces, enc = draw_pieces(data, (shortest, longest), mode, message_blocks())
    encrypt, decrypt = module_object(cipher, key, mode, iv)
    reference = Reference(cipher, key, mode, iv)
    for piece in pieces:
        assert (encrypt if enc else decrypt)(piece) == reference.run(piece, enc)


def test_the_portable_path_alone_matches_libcrypto():
    """The check above in a fresh interpreter forced onto the portable path."""
    proc = run_portable(__file__, "test_every_mode_matches_libcrypto")
    assert proc.returncode == 0, proc.stdout[-4000:] + proc.stderr[-4000:]
    assert " passed" in proc.stdout


def test_native_checks():
    """The cores in C++: the published answers (RFC 2144's maintenance test
    among them, and RFC 2268's other effective key lengths), and libcrypto on
    random keys, data and block counts, in place and not, both directions;
    once as dispatched and once with OCELOT_PORTABLE=1."""
    program = build_native_check("feistel_check")
    has_avx2 = " avx2" in cpu_flags()
    for portable, form in (("0", "avx2" if has_avx2 else "portable"), ("1", "portable")):
        result = run_native_check(program, portable, [str(ROOT / "tests/vectors")])
        assert result.returncode == 0, result.stdout + result.stderr
        assert "feistel checks passed" in result.stdout
        assert f"RC2 bulk {form}" in result.stdout, result.stdout


def test_the_tables_are_what_the_generator_writes():
    """Blowfish's tables computed from pi, CAST's and RC2's read from the RFC
    transcriptions: the checked-in file must be exactly the generator's output."""
    proc = subprocess.run([sys.executable, str(ROOT / "tools/gen_feistel_tables.py"), "--check"],
                          capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert "is up to date" in proc.stdout
