"""str2hex and hex2str."""
import array

import pytest
from hypothesis import given, settings, strategies as st

from Ocelot import hex2str, str2hex


def test_lower_case_two_digits_per_byte():
    assert str2hex(b"\x00\x7f\x80\xff") == b"007f80ff"
    assert str2hex(bytes(range(256))) == bytes(range(256)).hex().encode()


@pytest.mark.parametrize("text", [b"00FF", b"00ff", b"00Ff", "00fF"])
def test_either_case_reads_back(text):
    assert hex2str(text) == b"\x00\xff"


def test_empty_both_ways():
    assert str2hex(b"") == b""
    assert hex2str(b"") == b""


@pytest.mark.parametrize("buffer", [bytearray, memoryview, lambda b: array.array("B", b)])
def test_byte_buffers_are_byte_strings(buffer):
    assert str2hex(buffer(b"\x01\xab")) == b"01ab"
    assert hex2str(buffer(b"01ab")) == b"\x01\xab"


@pytest.mark.parametrize("arg", [255, None, [1, 2], 1.5, "abcd"])
def test_str2hex_needs_a_byte_string(arg):
    with pytest.raises(TypeError, match=r"^str2hex\(\) needs string argument$"):
        str2hex(arg)


@pytest.mark.parametrize("arg", [255, None, [1, 2], 1.5])
def test_hex2str_needs_a_byte_string_or_text(arg):
    with pytest.raises(TypeError, match=r"^hex2str\(\) needs string argument$"):
        hex2str(arg)


def test_str_is_never_asked_for():
    class Loud:
        def __str__(self):
            raise AssertionError("str() must not be called")

    for fn in (str2hex, hex2str):
        with pytest.raises(TypeError):
            fn(Loud())


@pytest.mark.parametrize("text", [b"abc", b"0", b"zzz", "123", "\u00e9", "0\u00e9\U0001f600"])
def test_odd_length_is_refused_before_digits_are_read(text):
    with pytest.raises(TypeError, match="^need 2-digit hex string argument$"):
        hex2str(text)


# A str outside ASCII is still a string: its characters are simply no hex digits.
@pytest.mark.parametrize("text", [b"0g", b"0 ", b"\x00\x00", b"0x12", b"-1", b"ab\xc1\xc2", "g0",
                                  "0\u00e9", "\u00e90", "caf\u00e9", "0\U0001f600"])
def test_non_hex_characters(text):
    with pytest.raises(ValueError, match="^argument contains non-hex characters$"):
        hex2str(text)


def test_non_contiguous_buffer_is_an_error_not_a_fallback():
    with pytest.raises(BufferError):
        str2hex(memoryview(b"abcdef")[::2])


@pytest.mark.parametrize("fn", [str2hex, hex2str])
def test_argument_count(fn):
    with pytest.raises(TypeError, match=rf"^{fn.__name__}\(\) takes exactly 1 argument \(2 given\)$"):
        fn(b"00", b"00")
    with pytest.raises(TypeError, match=rf"^{fn.__name__}\(\) takes exactly 1 argument \(0 given\)$"):
        fn()


@settings(max_examples=200, deadline=None)
@given(st.binary(max_size=300))
def test_round_trip_bytes(data):
    text = str2hex(data)
    assert text == data.hex().encode()
    assert hex2str(text) == data
    assert hex2str(text.upper()) == data


@settings(max_examples=100, deadline=None)
@given(st.text(alphabet="0123456789abcdefABCDEF", max_size=100).filter(lambda s: len(s) % 2 == 0))
def test_round_trip_text(text):
    assert str2hex(hex2str(text)) == text.lower().encode()


# Digits are read eight at a time and the rest pair by pair: a text of three
# groups and a tail, with every byte value put in turn in every place, is
# refused exactly when that byte is no hex digit, and otherwise read as
# Python reads it.
HEX_DIGITS = frozenset(b"0123456789abcdefABCDEF")
TEXT = b"0123456789abcdefABCDEF9a7e"


@pytest.mark.parametrize("position", range(len(TEXT)))
def test_every_byte_value_in_every_place(position):
    for value in range(256):
        text = TEXT[:position] + bytes([value]) + TEXT[position + 1:]
        if value in HEX_DIGITS:
            assert hex2str(text) == bytes.fromhex(text.decode()), (position, value)
        else:
            with pytest.raises(ValueError, match="^argument contains non-hex characters$"):
                hex2str(text)


@pytest.mark.parametrize("size", [1, 3, 4, 5, 7, 8, 9, 4095, 4096, 4100, 8192, 65536 + 3])
def test_large_and_uneven_sizes_both_ways(size):
    # Sizes around the groups of four bytes and of eight digits, and past the
    # size from which the interpreter's lock is given up.
    data = bytes((i * 7919 + 13) & 0xFF for i in range(size))
    text = str2hex(data)
    assert text == data.hex().encode()
    assert hex2str(text) == data
    assert hex2str(text.upper()) == data
    for bad in (0, len(text) // 2, len(text) - 1):
        broken = bytearray(text)
        broken[bad] = ord("g")
        with pytest.raises(ValueError, match="^argument contains non-hex characters$"):
            hex2str(bytes(broken))
