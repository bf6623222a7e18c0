"""RC4: the keystream, carried from call to call, and its construction rules."""
import ctypes
import ctypes.util
import functools
import re

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from cipher_runs import build_native_check, run_native_check
from conftest import delete_after_test, hexbytes, read_vectors

SOME = settings(max_examples=60, deadline=None)
# lengths drawn evenly, so keys past the 256 bytes the key schedule reads come up often
keys = st.integers(1, 300).flatmap(lambda n: st.binary(min_size=n, max_size=n))


class RC4:
    """A live RC4 object, released after the test that made it."""

    def __init__(self, key, mode=1):
        self.handle = delete_after_test(Ocelot.new_RC4Cipher(key, mode))

    def encrypt(self, data):
        return Ocelot.RC4Cipher_encrypt(self.handle, data)

    def decrypt(self, data):
        return Ocelot.RC4Cipher_decrypt(self.handle, data)


def rfc6229_by_key():
    tables = {}
    for key, offset, keystream in read_vectors("rc4-rfc6229.txt"):
        tables.setdefault(key, []).append((int(offset), keystream))
    return [pytest.param(k, windows, id=f"{len(k) * 4}-bit-{k[:10]}") for k, windows in tables.items()]


@pytest.mark.parametrize("key, windows", rfc6229_by_key())
@pytest.mark.parametrize("direction", ["encrypt", "decrypt"])
def test_keystream_known_answers(key, windows, direction):
    length = max(offset for offset, _ in windows) + 16
    stream = getattr(RC4(hexbytes(key)), direction)(bytes(length))
    assert [(offset, stream[offset:offset + 16].hex()) for offset, _ in windows] == windows


@pytest.mark.parametrize("key, windows", rfc6229_by_key()[:2])
def test_keystream_known_answers_in_odd_pieces(key, windows):
    length = max(offset for offset, _ in windows) + 16
    obj = RC4(hexbytes(key))
    stream = b"".join(obj.encrypt(bytes(n)) for n in _pieces(length, [1, 7, 250, 3, 1000]))
    assert [(offset, stream[offset:offset + 16].hex()) for offset, _ in windows] == windows


def _pieces(total, sizes):
    out, i = [], 0
    while total > 0:
        n = min(sizes[i % len(sizes)], total)
        out.append(n)
        total -= n
        i += 1
    return out


@SOME
@given(key=keys, data=st.binary(max_size=600),
       cuts=st.lists(st.integers(0, 600), max_size=8),
       directions=st.lists(st.sampled_from(["encrypt", "decrypt"]), min_size=9, max_size=9))
def test_pieces_in_either_direction_give_what_one_call_gives(key, data, cuts, directions):
    edges = [0] + sorted(c for c in cuts if c <= len(data)) + [len(data)]
    pieces = [data[a:b] for a, b in zip(edges, edges[1:])]
    obj = RC4(key)
    joined = b"".join(getattr(obj, d)(p) for d, p in zip(directions, pieces))
    assert joined == RC4(key).encrypt(data)


@functools.lru_cache(maxsize=None)
def libcrypto():
    name = ctypes.util.find_library("crypto")
    try:
        lib = ctypes.CDLL(name) if name else None
    except OSError:
        return None
    return lib if lib is not None and hasattr(lib, "RC4_set_key") and hasattr(lib, "RC4") else None


@SOME
@given(key=keys, data=st.binary(max_size=300))
def test_matches_openssl_for_any_key_length(key, data):
    lib = libcrypto()
    if lib is None:
        pytest.skip("libcrypto with RC4 is not available")
    state = ctypes.create_string_buffer(2048)
    out = ctypes.create_string_buffer(max(len(data), 1))
    lib.RC4_set_key(state, len(key), key)
    lib.RC4(state, ctypes.c_size_t(len(data)), data, out)
    assert RC4(key).encrypt(data) == out.raw[:len(data)]


def test_key_bytes_past_256_are_never_read():
    key = bytes((5 * i + 3) % 256 for i in range(256))
    assert RC4(key + b"more").encrypt(bytes(64)) == RC4(key).encrypt(bytes(64))
    assert RC4(key[:255] + b"\x00").encrypt(bytes(64)) != RC4(key).encrypt(bytes(64))
    # a 129-byte key is read cyclically, not cut to 128
    assert RC4(key[:129]).encrypt(bytes(64)) != RC4(key[:128]).encrypt(bytes(64))


def test_decrypt_is_encrypt():
    key, plain = b"Key", b"Plaintext"
    sent = RC4(key).encrypt(plain)
    assert RC4(key).decrypt(plain) == sent
    assert RC4(key).decrypt(sent) == plain


def test_the_object_that_encrypted_has_moved_on():
    key, plain = b"Key", b"attack at dawn"
    obj = RC4(key)
    sent = obj.encrypt(plain)
    assert obj.decrypt(sent) != plain
    assert RC4(key).decrypt(sent) == plain


def test_ab_then_cd_is_abcd():
    obj = RC4(b"some key")
    assert obj.encrypt(b"ab") + obj.encrypt(b"cd") == RC4(b"some key").encrypt(b"abcd")


def test_empty_data_leaves_the_stream_where_it_was():
    key = b"some key"
    obj = RC4(key)
    first = obj.encrypt(b"x" * 7)
    assert obj.encrypt(b"") == b"" and obj.decrypt(b"") == b""
    assert first + obj.encrypt(b"y") == RC4(key).encrypt(b"x" * 7 + b"y")


@pytest.mark.parametrize("key, mode, message", [
    (b"", 1, "^empty key$"),
    (b"", 2, "^empty key$"),                      # the key is examined before the mode
    (b"k", 2, "^RC4 only supports ECB mode$"),
    (b"k", 3, "^RC4 only supports ECB mode$"),
    (b"k", 0, "^RC4 only supports ECB mode$"),
    (b"k", -1, "^RC4 only supports ECB mode$"),
])
def test_construction_rules_in_order(key, mode, message):
    with pytest.raises(ValueError, match=message):
        Ocelot.new_RC4Cipher(key, mode)


def test_one_byte_key_is_enough():
    assert len(RC4(b"\x00").encrypt(b"abc")) == 3


def test_mode_is_ecb():
    obj = RC4(b"k", Ocelot.ECB)
    assert Ocelot.RC4Cipher_getmode(obj.handle) == 1
    assert Ocelot.StreamCipher_getmode(obj.handle) == 1


@pytest.mark.parametrize("entry", ["BlockCipher_reinit", "RC2Cipher_reinit", "DESCipher_reinit"])
def test_reinit_refuses_rc4_and_leaves_its_stream_alone(entry):
    key = b"some key"
    obj = RC4(key)
    head = obj.encrypt(b"12345")
    with pytest.raises(TypeError, match="^" + re.escape(
            "Type error in argument 1 of BlockCipher_reinit. Expected _BlockCipher_p.") + "$"):
        getattr(Ocelot, entry)(obj.handle, bytes(8))
    assert head + obj.encrypt(b"678") == RC4(key).encrypt(b"12345678")


def test_rc4_functions_refuse_other_ciphers():
    h = Ocelot.new_RC2Cipher(b"k", 1, None)
    try:
        for entry in ("RC4Cipher_encrypt", "RC4Cipher_decrypt"):
            with pytest.raises(TypeError, match="^" + re.escape(
                    f"Type error in argument 1 of {entry}. Expected _RC4Cipher_p.") + "$"):
                getattr(Ocelot, entry)(h, b"data")
    finally:
        Ocelot.delete_StreamCipher(h)


@pytest.mark.parametrize("key, data, as_key, as_data", [
    (bytearray(b"key"), memoryview(b"data"), b"key", b"data"),
    (1234, 5678, b"1234", b"5678"),
    ("cl\u00e9", "donn\u00e9es", "cl\u00e9".encode(), "donn\u00e9es".encode()),
], ids=["buffers", "ints", "text"])
def test_key_and_data_in_other_forms(key, data, as_key, as_data):
    assert RC4(key).encrypt(data) == RC4(as_key).encrypt(as_data)


def test_a_bytearray_key_changed_afterwards_changes_nothing():
    key = bytearray(b"original")
    obj = RC4(key)
    key[:] = b"replaced"
    assert obj.encrypt(bytes(16)) == RC4(b"original").encrypt(bytes(16))


def test_a_deleted_rc4_is_refused(isolated):
    # a fresh interpreter, so that touching a freed object fails one test, not the run
    isolated("""
        import re, pytest
        h = Ocelot.new_RC4Cipher(b"key", 1)
        assert Ocelot.delete_StreamCipher(h) is None
        for call, wrapper, cls in [
            (lambda: Ocelot.RC4Cipher_encrypt(h, b"x"), "RC4Cipher_encrypt", "RC4Cipher"),
            (lambda: Ocelot.RC4Cipher_decrypt(h, b"x"), "RC4Cipher_decrypt", "RC4Cipher"),
            (lambda: Ocelot.RC4Cipher_getmode(h), "StreamCipher_getmode", "StreamCipher"),
            (lambda: Ocelot.delete_StreamCipher(h), "delete_StreamCipher", "StreamCipher"),
        ]:
            with pytest.raises(TypeError, match="^" + re.escape(
                    f"Type error in argument 1 of {wrapper}. Expected _{cls}_p.") + "$"):
                call()
    """)


def test_native_rc4_checks():
    """The core's keystream and the class, on random keys of every length and
    random data in random pieces and in place, against libcrypto's RC4, in C++."""
    program = build_native_check("rc4_check")
    result = run_native_check(program, "0")
    assert result.returncode == 0, result.stdout + result.stderr
    assert "RC4 checks passed" in result.stdout
