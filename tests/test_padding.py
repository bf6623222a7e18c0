"""PKCS#7 padding (RFC 5652, section 6.3)."""
import pytest
from hypothesis import given
from hypothesis import strategies as st

from ocelot_crypto.padding import pad, unpad


@pytest.mark.parametrize("data, block_size, padded", [
    (b"", 8, b"\x08" * 8),
    (b"abc", 8, b"abc" + b"\x05" * 5),
    (b"abcdefg", 8, b"abcdefg\x01"),
    (b"abcdefgh", 8, b"abcdefgh" + b"\x08" * 8),
    (b"x" * 15, 16, b"x" * 15 + b"\x01"),
    (b"ab", 1, b"ab\x01"),
    (b"", 255, b"\xff" * 255),
])
def test_table(data, block_size, padded):
    assert pad(data, block_size) == padded
    assert unpad(padded, block_size) == data
    assert unpad(bytearray(padded), block_size) == data


@given(data=st.binary(max_size=70), block_size=st.integers(1, 32))
def test_round_trip(data, block_size):
    padded = pad(memoryview(data), block_size)
    assert len(padded) % block_size == 0 and len(data) < len(padded) <= len(data) + block_size
    assert unpad(padded, block_size) == data


@pytest.mark.parametrize("bad", [
    b"",                       # nothing at all
    b"abcdefg",                # not whole blocks
    b"abcdefg\x00",            # a count of 0
    b"abcdefg\x09",            # a count over the block size
    b"abcde\x02\x03\x03",      # the padding bytes disagree
    b"abcdefgh" + b"\x07" * 6 + b"\x06\x07",   # one byte off, next to the count
    b"\x08" * 7 + b"\x01" + b"\x10" * 8,
])
def test_bad_padding_always_says_the_same(bad):
    with pytest.raises(ValueError) as caught:
        unpad(bad, 8)
    assert str(caught.value) == "bad padding"


@pytest.mark.parametrize("call", [lambda v: pad(v, 8), lambda v: unpad(v, 8)])
@pytest.mark.parametrize("bad", ["text", 5, 1.0, None])
def test_only_bytes_like(call, bad):
    with pytest.raises(TypeError, match="argument 'data' must be bytes-like"):
        call(bad)


@pytest.mark.parametrize("block_size, error", [(0, ValueError), (256, ValueError), (8.0, TypeError), (True, TypeError)])
def test_block_size_checked(block_size, error):
    with pytest.raises(error):
        pad(b"x", block_size)
