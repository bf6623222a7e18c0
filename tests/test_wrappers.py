"""What every module function shares: argument counts, the conversion of
data arguments, the order of checks, alias entries and references."""
import array
import hashlib
import re
import sys

import pytest

import Ocelot

IV = b"\x00" * 8


def md5_of(data_arg):
    h = Ocelot.new_MD5Hash(b"")
    try:
        Ocelot.MD5Hash_update(h, data_arg)
        return Ocelot.MD5Hash_digest(h)
    finally:
        Ocelot.delete_Hash(h)


class Text:
    def __init__(self, value):
        self.value = value

    def __str__(self):
        return self.value


@pytest.mark.parametrize("arg, as_bytes", [
    (b"abc", b"abc"),
    (123, b"123"),
    (None, b"None"),
    (-4.5, b"-4.5"),
    ("caf\u00e9", "caf\u00e9".encode()),
    (bytearray(b"a\x00b"), b"a\x00b"),
    (memoryview(b"xyz"), b"xyz"),
    (array.array("H", [1, 2]), array.array("H", [1, 2]).tobytes()),
    (Text("from __str__"), b"from __str__"),
    (type("B", (bytes,), {})(b"sub"), b"sub"),
])
def test_data_arguments_become_bytes(arg, as_bytes):
    assert md5_of(arg) == hashlib.md5(as_bytes).digest()


def test_str_returning_a_non_string():
    class Bad:
        def __str__(self):
            return 42

    with pytest.raises(TypeError, match="^__str__ failed to return a string$"):
        md5_of(Bad())


def test_failing_str_passes_its_exception_through():
    class Boom:
        def __str__(self):
            raise KeyError("boom")

    with pytest.raises(KeyError):
        md5_of(Boom())


def test_failed_buffer_export_is_an_error():
    with pytest.raises(BufferError):
        md5_of(memoryview(b"abcdef")[::2])


def test_bad_handle_wins_over_a_failing_conversion():
    called = []

    class Boom:
        def __str__(self):
            called.append(1)
            raise KeyError("boom")

    with pytest.raises(TypeError, match=re.escape("Type error in argument 1 of BlockCipher_reinit.")):
        Ocelot.RC2Cipher_reinit(b"junk", Boom())
    assert called == []


def test_second_conversion_failure_releases_the_first():
    key = b"a key that is long enough" + bytes(200)
    before = sys.getrefcount(key)

    class Boom:
        def __str__(self):
            raise ValueError("iv")

    for _ in range(50):
        with pytest.raises(ValueError, match="^iv$"):
            Ocelot.new_RC2Cipher(key, 2, Boom())
    assert sys.getrefcount(key) == before


@pytest.mark.parametrize("call, message", [
    (lambda: Ocelot.RC2Cipher_reinit(b"x"), r"^BlockCipher_reinit\(\) takes exactly 2 arguments \(1 given\)$"),
    (lambda: Ocelot.RC4Cipher_getmode(), r"^StreamCipher_getmode\(\) takes exactly 1 argument \(0 given\)$"),
    (lambda: Ocelot.MD2Hash_hexdigest(b"x", b"y"), r"^Hash_hexdigest\(\) takes exactly 1 argument \(2 given\)$"),
    (lambda: Ocelot.BlockCipher_encrypt(b"x"), r"^StreamCipher_encrypt\(\) takes exactly 2 arguments \(1 given\)$"),
    (lambda: Ocelot.new_RC2Cipher(b"k", 1), r"new_RC2Cipher\(\) takes exactly 3 arguments \(2 given\)"),
    (lambda: Ocelot.new_RC5Cipher(b"k", 1, IV), r"new_RC5Cipher\(\) takes exactly 4 arguments \(3 given\)"),
    (lambda: Ocelot.new_MD5Hash(), r"new_MD5Hash\(\) takes exactly 1 argument \(0 given\)"),
])
def test_argument_counts_name_the_wrapper(call, message):
    with pytest.raises(TypeError, match=message):
        call()


# The parser's words for a value that is no int changed in Python 3.10.
NOT_AN_INT = ({float: "'float' object cannot be interpreted as an integer",
               str: "'str' object cannot be interpreted as an integer"}
              if sys.version_info >= (3, 10) else
              {float: "integer argument expected, got float",
               str: "an integer is required (got type str)"})


# Between the C int and C long limits the interpreter names the int range;
# beyond a C long it says only that the value does not fit a long, either sign.
@pytest.mark.parametrize("value, error, message", [
    (1.0, TypeError, NOT_AN_INT[float]),
    ("1", TypeError, NOT_AN_INT[str]),
    (2**31, OverflowError, "signed integer is greater than maximum"),
    (-2**31 - 1, OverflowError, "signed integer is less than minimum"),
    (2**40, OverflowError, "signed integer is greater than maximum"),
    (2**63, OverflowError, "Python int too large to convert to C long"),
    (-2**63 - 1, OverflowError, "Python int too large to convert to C long"),
    (2**200, OverflowError, "Python int too large to convert to C long"),
])
@pytest.mark.parametrize("call", [lambda v: Ocelot.new_RC2Cipher(b"k", v, IV),
                                  lambda v: Ocelot.new_RC5Cipher(b"k", 2, IV, v)], ids=["mode", "rounds"])
def test_integer_arguments_are_ints(call, value, error, message):
    with pytest.raises(error, match=f"^{re.escape(message)}$"):
        call(value)


@pytest.mark.parametrize("entry, wrapper, cls, args", [
    ("RC2Cipher_getmode", "StreamCipher_getmode", "StreamCipher", ()),
    ("RC4Cipher_getmode", "StreamCipher_getmode", "StreamCipher", ()),
    ("BlockCipher_getmode", "StreamCipher_getmode", "StreamCipher", ()),
    ("MD5Hash_hexdigest", "Hash_hexdigest", "Hash", ()),
    ("SHAHash_hexdigest", "Hash_hexdigest", "Hash", ()),
    ("RC2Cipher_reinit", "BlockCipher_reinit", "BlockCipher", (b"",)),
    ("DES3Cipher_reinit", "BlockCipher_reinit", "BlockCipher", (b"",)),
    ("BlockCipher_encrypt", "StreamCipher_encrypt", "StreamCipher", (b"",)),
    ("BlockCipher_decrypt", "StreamCipher_decrypt", "StreamCipher", (b"",)),
])
def test_alias_entries_answer_as_their_wrapper(entry, wrapper, cls, args):
    with pytest.raises(TypeError, match=re.escape(f"Type error in argument 1 of {wrapper}. Expected _{cls}_p.")):
        getattr(Ocelot, entry)(b"junk", *args)


def test_reinit_alias_works_across_block_ciphers():
    des = Ocelot.new_DESCipher(b"12345678", 2, IV)
    assert Ocelot.RC2Cipher_reinit(des, b"\x01" * 8) is None
    h = Ocelot.new_MD5Hash(b"")
    with pytest.raises(TypeError, match=re.escape("Type error in argument 1 of BlockCipher_reinit. Expected _BlockCipher_p.")):
        Ocelot.RC2Cipher_reinit(h, IV)
    Ocelot.delete_StreamCipher(des)
    Ocelot.delete_Hash(h)


def test_failed_constructor_holds_no_reference():
    short = bytes(bytearray(7))   # a fresh object whose references we can count
    before = sys.getrefcount(short)
    for _ in range(20):
        with pytest.raises(ValueError, match="^need 8 byte key string for DES$"):
            Ocelot.new_DESCipher(short, 1, b"")
    assert sys.getrefcount(short) == before


def test_des_keys_are_held_until_delete_whichever_delete_is_used():
    key = bytes(bytearray(range(8)))
    key2 = bytes(bytearray(range(16)))
    before, before2 = sys.getrefcount(key), sys.getrefcount(key2)
    one, two = Ocelot.new_DESCipher(key, 1, b""), Ocelot.new_DESCipher(key, 1, b"")
    three = Ocelot.new_DES3Cipher(key2, 1, b"")
    assert sys.getrefcount(key) == before + 2   # each object keeps the very bytes object passed
    assert sys.getrefcount(key2) == before2 + 1
    Ocelot.delete_StreamCipher(one)
    Ocelot.delete_DESCipher(two)
    Ocelot.delete_DES3Cipher(three)
    assert (sys.getrefcount(key), sys.getrefcount(key2)) == (before, before2)


def test_results_are_new_objects_with_no_leaked_references():
    data = bytes(range(256)) * 4
    h = Ocelot.new_SHAHash(b"")
    before = sys.getrefcount(data)
    for _ in range(100):
        Ocelot.SHAHash_update(h, data)
        Ocelot.SHAHash_digest(h)
        Ocelot.Hash_hexdigest(h)
    assert sys.getrefcount(data) == before
    Ocelot.delete_Hash(h)
