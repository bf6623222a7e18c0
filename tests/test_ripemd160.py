"""RIPEMD-160, the module's own: OpenSSL's RIPEMD160 (called through ctypes)
is the oracle on random data cut into random pieces, across a saved and
resumed state, and on a large input."""
import ctypes
import ctypes.util
import functools

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from digests import hashing, op

SOME = settings(max_examples=150, deadline=None)
CLS = "RIPEMDHash"


@functools.lru_cache(maxsize=None)
def oracle():
    name = ctypes.util.find_library("crypto")
    try:
        lib = ctypes.CDLL(name) if name else None
    except OSError:
        lib = None
    if lib is None or not hasattr(lib, "RIPEMD160"):
        return None
    lib.RIPEMD160.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.RIPEMD160.restype = ctypes.c_void_p
    return lib


def openssl_ripemd160(data):
    lib = oracle()
    if lib is None:
        pytest.skip("libcrypto with RIPEMD160 is not available")
    out = ctypes.create_string_buffer(20)
    lib.RIPEMD160(data, len(data), out)
    return out.raw


def pieces(data, cuts):
    edges = sorted({0, len(data), *(c % (len(data) + 1) for c in cuts)})
    return [data[a:b] for a, b in zip(edges, edges[1:])]


@pytest.mark.timeout(120)
@SOME
@given(data=st.binary(max_size=3000), cuts=st.lists(st.integers(min_value=0, max_value=3000), max_size=12),
       first_empty=st.booleans())
def test_random_pieces_agree_with_openssl(data, cuts, first_empty):
    parts = pieces(data, cuts)
    with hashing(CLS, b"" if first_empty or not parts else parts[0]) as h:
        for part in parts[0 if first_empty else 1:]:
            op(CLS, "update")(h, part)
        assert op(CLS, "digest")(h) == openssl_ripemd160(data)


@pytest.mark.timeout(120)
@SOME
@given(data=st.binary(max_size=1000), cut=st.integers(min_value=0, max_value=1000))
def test_a_resumed_state_agrees_with_openssl(data, cut):
    cut %= len(data) + 1
    with hashing(CLS, data[:cut]) as h:
        state = op(CLS, "getstate")(h)
    with hashing(CLS) as resumed:
        assert op(CLS, "setstate")(resumed, state) is None
        op(CLS, "update")(resumed, data[cut:])
        assert op(CLS, "digest")(resumed) == openssl_ripemd160(data)


@pytest.mark.timeout(60)
@pytest.mark.parametrize("offset", [0, 1, 3])
def test_a_large_input_at_any_alignment_agrees_with_openssl(offset):
    block = bytes((i * 131 + 7) & 0xFF for i in range(4096))
    data = (block * 257)[offset:]
    view = memoryview(data)
    with hashing(CLS) as h:
        op(CLS, "update")(h, view[:100001])
        op(CLS, "update")(h, view[100001:])
        assert op(CLS, "digest")(h) == openssl_ripemd160(data)
