"""DES and two-key triple DES against libcrypto's DES in every mode.

The module runs its own DES: bitsliced in batches of 256 blocks where the
processor has AVX2 and there are 48 blocks or more, by table for the rest
and everywhere else. Messages here are drawn short (the table form's lane
remainders), around one padded batch and past whole batches, cut into
pieces at any byte (so CFB resumes at every position), and run both ways;
libcrypto, carrying its IV and CFB position across the same pieces, says
what each piece must give. The same check runs again in a child
interpreter with OCELOT_PORTABLE=1, which forces the table form.
"""
import ctypes
import ctypes.util
import functools
import pathlib

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from cipher_runs import build_native_check, cpu_flags, draw_pieces, flat_object, run_native_check, run_portable

ROOT = pathlib.Path(__file__).resolve().parent.parent
ECB, CBC, CFB = Ocelot.ECB, Ocelot.CBC, Ocelot.CFB
KEY_BYTES = {"DES": 8, "DES3": 16}


@functools.lru_cache(maxsize=None)
def libcrypto():
    name = ctypes.util.find_library("crypto")
    lib = ctypes.CDLL(name) if name else None
    if lib is None or not hasattr(lib, "DES_ede3_cfb64_encrypt"):
        return None
    p, n, i = ctypes.c_char_p, ctypes.c_long, ctypes.c_int
    v = ctypes.c_void_p
    lib.DES_set_key_unchecked.argtypes = [p, v]
    lib.DES_ecb_encrypt.argtypes = [p, v, v, i]
    lib.DES_ecb3_encrypt.argtypes = [p, v, v, v, v, i]
    lib.DES_ncbc_encrypt.argtypes = [p, v, n, v, v, i]
    lib.DES_ede3_cbc_encrypt.argtypes = [p, v, n, v, v, v, v, i]
    lib.DES_cfb64_encrypt.argtypes = [p, v, n, v, v, v, i]
    lib.DES_ede3_cfb64_encrypt.argtypes = [p, v, n, v, v, v, v, v, i]
    return lib


class Reference:
    """libcrypto's DES or EDE2 in one mode, its chaining state carried across calls."""

    def __init__(self, cipher, key, mode, iv):
        self.lib = lib = libcrypto()
        if lib is None:
            pytest.skip("libcrypto's DES functions are not available")
        self.triple, self.mode = cipher == "DES3", mode
        self.k1, self.k2 = ctypes.create_string_buffer(512), ctypes.create_string_buffer(512)
        lib.DES_set_key_unchecked(key[:8], self.k1)
        lib.DES_set_key_unchecked(key[8:16] if self.triple else key[:8], self.k2)
        self.iv = ctypes.create_string_buffer(iv, 8)
        self.num = ctypes.c_int(0)

    def run(self, data, enc):
        lib, out = self.lib, ctypes.create_string_buffer(max(len(data), 1))
        k1, k2 = self.k1, self.k2
        if self.mode == ECB:
            for at in range(0, len(data), 8):
                dst = ctypes.byref(out, at)
                if self.triple:
                    lib.DES_ecb3_encrypt(data[at:at + 8], dst, k1, k2, k1, enc)
                else:
                    lib.DES_ecb_encrypt(data[at:at + 8], dst, k1, enc)
        elif self.mode == CBC:
            if self.triple:
                lib.DES_ede3_cbc_encrypt(data, out, len(data), k1, k2, k1, self.iv, enc)
            else:
                lib.DES_ncbc_encrypt(data, out, len(data), k1, self.iv, enc)
        elif self.triple:
            lib.DES_ede3_cfb64_encrypt(data, out, len(data), k1, k2, k1, self.iv, ctypes.byref(self.num), enc)
        else:
            lib.DES_cfb64_encrypt(data, out, len(data), k1, self.iv, ctypes.byref(self.num), enc)
        return out.raw[:len(data)]


def module_object(cipher, key, mode, iv):
    return flat_object("DESCipher" if cipher == "DES" else "DES3Cipher", key, mode, iv)


def message_blocks():
    # A few lanes of the table form; one padded bitsliced batch (48 blocks
    # and more); past a whole batch of 256 with any remainder.
    return st.one_of(st.integers(0, 20), st.integers(40, 130), st.integers(250, 600))


@pytest.mark.parametrize("mode", [ECB, CBC, CFB], ids=["ECB", "CBC", "CFB"])
@pytest.mark.parametrize("cipher", ["DES", "DES3"])
@settings(max_examples=25, deadline=None)
@given(data=st.data())
def test_every_mode_matches_libcrypto(cipher, mode, data):
    key, iv, pieces, enc = draw_pieces(data, (KEY_BYTES[cipher], KEY_BYTES[cipher]), mode, message_blocks())
    encrypt, decrypt = module_object(cipher, key, mode, iv)
    reference = Reference(cipher, key, mode, iv)
    for piece in pieces:
        assert (encrypt if enc else decrypt)(piece) == reference.run(piece, enc)


def test_the_table_form_alone_matches_libcrypto():
    """The check above in a fresh interpreter forced onto the portable path."""
    proc = run_portable(__file__, "test_every_mode_matches_libcrypto")
    assert proc.returncode == 0, proc.stdout[-4000:] + proc.stderr[-4000:]
    assert " passed" in proc.stdout


def test_native_checks():
    """Known answers, the permutations bit by bit, the S-box circuits on every
    input and libcrypto on random keys, in C++, in both forms."""
    program = build_native_check("des_check")
    has_avx2 = " avx2" in cpu_flags()
    for portable, form in (("0", "bitsliced" if has_avx2 else "by table"), ("1", "by table")):
        result = run_native_check(program, portable, [str(ROOT / "tests/vectors")])
        assert result.returncode == 0, result.stdout + result.stderr
        assert "des checks passed" in result.stdout
        assert form in result.stdout, result.stdout
