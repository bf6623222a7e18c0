"""Results of 32 MiB and more: a fresh mapping whose pages are asked for in
one go before the output is written. Every byte of such a result, both of
its ends included, must be what the same work gives in small pieces."""
import os

import pytest

import Ocelot
from conftest import delete_after_test

MIB = 1 << 20
PIECE = MIB
# The C library's threshold for a mapping of its own, exactly, and past it by a
# length that ends inside a page and is a whole number of 8-byte blocks.
SIZES = [32 * MIB, 32 * MIB + 4104]
IV = bytes(range(8))


@pytest.fixture(scope="module")
def data():
    return os.urandom(max(SIZES))


def in_pieces(fn, data):
    return b"".join(fn(data[i:i + PIECE]) for i in range(0, len(data), PIECE))


CASES = {
    "RC4 stream": (Ocelot.RC4Cipher_encrypt, lambda: Ocelot.new_RC4Cipher(b"large key", Ocelot.ECB)),
    "RC5 ECB": (Ocelot.RC5Cipher_encrypt, lambda: Ocelot.new_RC5Cipher(b"k" * 16, Ocelot.ECB, IV, 12)),
    "Blowfish CBC decrypt": (Ocelot.BlowfishCipher_decrypt,
                             lambda: Ocelot.new_BlowfishCipher(b"k" * 16, Ocelot.CBC, IV)),
    "CAST CFB encrypt": (Ocelot.CASTCipher_encrypt, lambda: Ocelot.new_CASTCipher(b"k" * 16, Ocelot.CFB, IV)),
}


@pytest.mark.parametrize("size", SIZES, ids=["32MiB", "32MiB+4104"])
@pytest.mark.parametrize("case", list(CASES))
def test_a_large_cipher_result_is_the_pieces_joined(case, size, data):
    crypt, make = CASES[case]
    # the same cipher twice: one for the whole input, one for its pieces
    whole, pieces = delete_after_test(make()), delete_after_test(make())
    data = data[:size]
    result = crypt(whole, data)
    assert len(result) == size
    assert result == in_pieces(lambda d: crypt(pieces, d), data)
    # both objects are where the same input leaves them
    assert crypt(whole, data[:64]) == crypt(pieces, data[:64])


@pytest.mark.parametrize("size", SIZES, ids=["32MiB", "32MiB+4104"])
def test_large_hex_both_ways(size, data):
    data = data[: size // 2]          # str2hex's result is twice its input: over the threshold
    text = Ocelot.str2hex(data)
    assert text == in_pieces(Ocelot.str2hex, data)
    big = data + data                  # hex2str's result is half its input: take one of the sizes itself
    back = Ocelot.hex2str(Ocelot.str2hex(big[:size]))
    assert back == big[:size]
