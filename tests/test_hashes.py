"""Digests: published answers, agreement with hashlib across block boundaries,
a digest that never ends the computation, the root Hash and the entries that
reach any hash object."""
import re

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from cipher_runs import ROOT, build_native_check, cpu_flags, run_native_check
from conftest import hexbytes, read_vectors
from digests import BLOCK, CLASSES, HASHLIB_NAME, VECTOR_FILE, hashing, op, reference

DIGEST_SIZE = {"MD2Hash": 16, "MD5Hash": 16, "SHAHash": 20, "RIPEMDHash": 20}
HEXDIGEST_ENTRIES = ["Hash_hexdigest"] + [f"{cls}_hexdigest" for cls in CLASSES]

SOME = settings(max_examples=60, deadline=None)


def one_pass(cls, data):
    with hashing(cls, data) as h:
        return op(cls, "digest")(h)


def needs_reference(cls):
    if reference(cls, b"") is None:
        pytest.skip(f"hashlib has no reference for {cls}")


def vector_message(count, message):
    return hexbytes(message) * int(count)


def known_answer(cls, message):
    """The published digest of a message the vector file lists once."""
    for count, msg, digest in read_vectors(VECTOR_FILE[cls]):
        if vector_message(count, msg) == message:
            return hexbytes(digest)
    raise LookupError(f"{VECTOR_FILE[cls]} lists no digest of {message!r}")


def pattern(n, seed=0):
    # Every byte value occurs, and no two lengths share a prefix by accident of alignment.
    return bytes((i * 151 + seed * 17 + (i >> 8)) & 0xFF for i in range(n))


def lengths_around_blocks(block, blocks=4):
    around = {0, 1, 2, 3, 4, 5}
    for k in range(1, blocks + 1):
        around |= {k * block + d for d in range(-5, 6)}
    if block == 64:
        around |= {54, 55, 56, 57, 118, 119, 120, 121, 1000, 4095, 4096, 4097}   # where the length no longer fits
    return sorted(around)


VECTORS = [pytest.param(cls, count, msg, digest, id=f"{cls}-{count}x{msg[:12] or 'empty'}")
           for cls in CLASSES for count, msg, digest in read_vectors(VECTOR_FILE[cls])]
SHORT_VECTORS = [(cls, vector_message(count, msg), hexbytes(digest))
                 for cls in CLASSES for count, msg, digest in read_vectors(VECTOR_FILE[cls]) if int(count) == 1]


# ---- published answers ---------------------------------------------------------------------------


@pytest.mark.parametrize("cls, count, msg, digest", VECTORS)
def test_published_vectors(cls, count, msg, digest):
    message = vector_message(count, msg)
    with hashing(cls, message) as h:
        assert op(cls, "digest")(h) == hexbytes(digest)
        assert op(cls, "hexdigest")(h) == digest.encode()
    if int(count) <= 8:
        with hashing(cls) as h:
            for _ in range(int(count)):
                op(cls, "update")(h, hexbytes(msg))
            assert op(cls, "digest")(h) == hexbytes(digest)


@SOME
@given(data=st.data())
def test_published_vectors_in_random_pieces(data):
    cls, message, expected = data.draw(st.sampled_from(SHORT_VECTORS))
    cuts = sorted(data.draw(st.lists(st.integers(0, len(message)), max_size=8)))
    with hashing(cls) as h:
        for start, end in zip([0] + cuts, cuts + [len(message)]):
            op(cls, "update")(h, message[start:end])
        assert op(cls, "digest")(h) == expected


@pytest.mark.parametrize("cls, count, msg, digest", [v for v in VECTORS if int(v.values[1]) > 8])
def test_long_vectors_in_uneven_pieces(cls, count, msg, digest):
    piece = hexbytes(msg) * 997   # a prime length, so pieces end at every offset of a block
    whole, rest = divmod(int(count), 997)
    with hashing(cls) as h:
        for _ in range(whole):
            op(cls, "update")(h, piece)
        op(cls, "update")(h, hexbytes(msg) * rest)
        assert op(cls, "digest")(h) == hexbytes(digest)


# ---- agreement with hashlib ----------------------------------------------------------------------


@pytest.mark.parametrize("cls", list(HASHLIB_NAME))
def test_agrees_with_hashlib_around_block_boundaries(cls):
    needs_reference(cls)
    for n in lengths_around_blocks(64):
        data = pattern(n, seed=n)
        assert one_pass(cls, data) == reference(cls, data), n


@pytest.mark.parametrize("cls", CLASSES)
def test_every_split_around_a_block_gives_the_one_pass_digest(cls):
    # MD2 has no reference here, so this is what keeps its pending-block handling honest.
    block = BLOCK[cls]
    for n in (block - 1, block, block + 1, 2 * block + 1, 3 * block - 1):
        data = pattern(n, seed=3)
        whole = one_pass(cls, data)
        expected = reference(cls, data)
        if expected is not None:
            assert whole == expected
        for cut in range(n + 1):
            with hashing(cls, data[:cut]) as h:
                op(cls, "update")(h, data[cut:])
                assert op(cls, "digest")(h) == whole, (n, cut)
        with hashing(cls) as h:
            for i in range(n):
                op(cls, "update")(h, data[i:i + 1])
            assert op(cls, "digest")(h) == whole, n


@SOME
@given(cls=st.sampled_from(CLASSES), message=st.binary(max_size=400), data=st.data())
def test_random_pieces_with_digests_in_between(cls, message, data):
    cuts = sorted(data.draw(st.lists(st.integers(0, len(message)), max_size=10)))
    expected = reference(cls, message)
    if expected is None:
        expected = one_pass(cls, message)
    with hashing(cls) as h:
        for start, end in zip([0] + cuts, cuts + [len(message)]):
            op(cls, "update")(h, message[start:end])
            prefix = reference(cls, message[:end]) or one_pass(cls, message[:end])
            assert op(cls, "digest")(h) == prefix
        assert op(cls, "digest")(h) == expected


# ---- digest never ends the computation -----------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_digest_twice_gives_the_same_answer(cls):
    for n in (0, BLOCK[cls] - 1, BLOCK[cls], 100):
        with hashing(cls, pattern(n)) as h:
            first = op(cls, "digest")(h)
            assert op(cls, "digest")(h) == first
            assert op(cls, "hexdigest")(h) == first.hex().encode()
            assert op(cls, "digest")(h) == first


@pytest.mark.parametrize("cls", CLASSES)
def test_digest_then_update_continues_the_message(cls):
    with hashing(cls, b"a") as h:
        assert op(cls, "digest")(h) == one_pass(cls, b"a")
        op(cls, "hexdigest")(h)
        assert op(cls, "update")(h, b"bc") is None
        assert op(cls, "digest")(h) == known_answer(cls, b"abc")


@pytest.mark.parametrize("cls", CLASSES)
def test_initial_data_is_an_update_of_an_empty_object(cls):
    data = pattern(BLOCK[cls] * 2 + 7)
    with hashing(cls, data) as given_at_start, hashing(cls) as updated:
        op(cls, "update")(updated, data)
        assert op(cls, "getstate")(given_at_start) == op(cls, "getstate")(updated)
        assert op(cls, "digest")(given_at_start) == op(cls, "digest")(updated)


@pytest.mark.parametrize("cls", CLASSES)
def test_empty_updates_change_nothing(cls):
    with hashing(cls, b"abc") as h:
        before = op(cls, "getstate")(h)
        assert op(cls, "update")(h, b"") is None
        assert op(cls, "update")(h, bytearray()) is None
        assert op(cls, "update")(h, "") is None
        assert op(cls, "getstate")(h) == before
        assert op(cls, "digest")(h) == known_answer(cls, b"abc")


@pytest.mark.parametrize("cls", CLASSES)
def test_handle_as_text_is_the_same_object(cls):
    with hashing(cls, b"ab") as h:
        text = h.decode("ascii")
        assert op(cls, "update")(text, b"c") is None
        assert op(cls, "digest")(text) == known_answer(cls, b"abc")
        assert Ocelot.Hash_hexdigest(text) == known_answer(cls, b"abc").hex().encode()
        assert op(cls, "getstate")(text) == op(cls, "getstate")(h)
        assert op(cls, "setstate")(text, op(cls, "getstate")(h)) is None


# ---- what counts as data -------------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_zero_bytes_are_data(cls):
    for data in (b"\x00", b"a\x00b", b"\x00" * (BLOCK[cls] + 3), b"abc\x00"):
        digest = one_pass(cls, data)
        # A length taken from the first zero byte would make these equal.
        assert digest != one_pass(cls, data.split(b"\x00")[0])
        expected = reference(cls, data)
        if expected is not None:
            assert digest == expected
        with hashing(cls) as h:
            op(cls, "update")(h, data)
            assert op(cls, "digest")(h) == digest


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("arg, as_bytes", [
    (123, b"123"),
    (-7, b"-7"),
    (None, b"None"),
    ("caf\u00e9", "caf\u00e9".encode()),
    ("abc", b"abc"),
    (bytearray(b"a\x00bc"), b"a\x00bc"),
    (memoryview(b"memory\x00view"), b"memory\x00view"),
    (memoryview(b"xxabcxx")[2:5], b"abc"),
], ids=["int", "negative", "None", "non-ascii-str", "str", "bytearray", "memoryview", "memoryview-slice"])
def test_data_in_any_form_is_hashed_as_its_bytes(cls, arg, as_bytes):
    expected = one_pass(cls, as_bytes)
    ref = reference(cls, as_bytes)
    if ref is not None:
        assert expected == ref
    assert one_pass(cls, arg) == expected
    with hashing(cls) as h:
        op(cls, "update")(h, arg)
        assert op(cls, "digest")(h) == expected


# ---- results -------------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_digest_and_hexdigest_are_bytes_of_the_class_size(cls):
    with hashing(cls, pattern(77)) as h:
        digest = op(cls, "digest")(h)
        hexed = op(cls, "hexdigest")(h)
    assert type(digest) is bytes and len(digest) == DIGEST_SIZE[cls] == getattr(Ocelot, f"{cls}_digestsize")
    assert type(hexed) is bytes and len(hexed) == 2 * DIGEST_SIZE[cls]
    assert re.fullmatch(rb"[0-9a-f]+", hexed)
    assert hexed == digest.hex().encode()


@pytest.mark.parametrize("entry", HEXDIGEST_ENTRIES)
@pytest.mark.parametrize("cls", CLASSES)
def test_every_hexdigest_entry_answers_for_any_hash(entry, cls):
    with hashing(cls, b"abc") as h:
        assert getattr(Ocelot, entry)(h) == known_answer(cls, b"abc").hex().encode()


@pytest.mark.parametrize("entry", HEXDIGEST_ENTRIES)
def test_every_hexdigest_entry_refuses_a_cipher(entry):
    cipher = Ocelot.new_RC4Cipher(b"key", 1)
    try:
        with pytest.raises(TypeError, match="^" + re.escape("Type error in argument 1 of Hash_hexdigest. Expected _Hash_p.") + "$"):
            getattr(Ocelot, entry)(cipher)
    finally:
        Ocelot.delete_StreamCipher(cipher)


@pytest.mark.parametrize("cls", CLASSES)
def test_digest_through_the_root_entry_is_the_objects_own(cls):
    with hashing(cls, b"abc") as h:
        assert Ocelot.Hash_digest(h) == known_answer(cls, b"abc")


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("name", ["update", "getstate", "setstate", "digest"])
def test_class_entries_take_only_their_own_class(cls, name):
    # SHA-1 and RIPEMD-160 share a state size, so a mix-up there would go unnoticed by length.
    for other in CLASSES + ["Hash"]:
        if other == cls:
            continue
        with hashing(other, b"abc") as h:
            args = (h,) if name in ("getstate", "digest") else (h, b"x")
            with pytest.raises(TypeError, match="^" + re.escape(f"Type error in argument 1 of {cls}_{name}. Expected _{cls}_p.") + "$"):
                op(cls, name)(*args)
            if other != "Hash":
                assert op(other, "digest")(h) == known_answer(other, b"abc")


# ---- the root Hash -------------------------------------------------------------------------------


@pytest.mark.parametrize("arg", [b"", b"abc", 123, None, "text", bytearray(b"xy"), memoryview(b"z")])
def test_root_hash_is_made_from_anything_and_answers_not_supported(arg):
    h = Ocelot.new_Hash(arg)
    try:
        assert type(h) is bytes and re.fullmatch(rb"_[0-9a-f]+_Hash_p", h)
        for call in (lambda: Ocelot.Hash_digest(h), lambda: Ocelot.Hash_hexdigest(h),
                     lambda: Ocelot.MD5Hash_hexdigest(h), lambda: Ocelot.Hash_update(h, b"x"),
                     lambda: Ocelot.Hash_getstate(h), lambda: Ocelot.Hash_setstate(h, b"\x00" * 92)):
            with pytest.raises(SystemError, match="^not supported$"):
                call()
    finally:
        assert Ocelot.delete_Hash(h) is None


@pytest.mark.parametrize("cls", CLASSES)
def test_root_update_and_state_entries_refuse_a_derived_hash_and_leave_it_alone(cls):
    with hashing(cls, b"ab") as h, hashing(cls, pattern(100)) as other:
        before = op(cls, "getstate")(h)
        foreign_state = op(cls, "getstate")(other)
        for call in (lambda: Ocelot.Hash_update(h, b"c"), lambda: Ocelot.Hash_update(h, 123),
                     lambda: Ocelot.Hash_getstate(h), lambda: Ocelot.Hash_setstate(h, foreign_state)):
            with pytest.raises(SystemError, match="^not supported$"):
                call()
        assert op(cls, "getstate")(h) == before
        assert Ocelot.Hash_digest(h) == one_pass(cls, b"ab")
        op(cls, "update")(h, b"c")
        assert Ocelot.Hash_digest(h) == known_answer(cls, b"abc")
        assert Ocelot.Hash_hexdigest(h) == known_answer(cls, b"abc").hex().encode()


# ---- deleting ------------------------------------------------------------------------------------


def test_delete_hash_destroys_every_class_and_the_handle_is_then_refused(isolated):
    isolated(f"""
        import pytest
        for cls in ["Hash"] + {CLASSES!r}:
            h = getattr(Ocelot, "new_" + cls)(b"abc")
            assert Ocelot.delete_Hash(h) is None
            with pytest.raises(TypeError, match="^Type error in argument 1 of delete_Hash. Expected _Hash_p.$"):
                Ocelot.delete_Hash(h)
            with pytest.raises(TypeError, match="^Type error in argument 1 of Hash_hexdigest. Expected _Hash_p.$"):
                Ocelot.Hash_hexdigest(h)
            with pytest.raises(TypeError, match="^Type error in argument 1 of Hash_digest. Expected _Hash_p.$"):
                Ocelot.Hash_digest(h)
            if cls != "Hash":
                for name, args in [("digest", ()), ("update", (b"x",)), ("getstate", ()), ("setstate", (b"",))]:
                    wrapper = cls + "_" + name
                    with pytest.raises(TypeError, match="^Type error in argument 1 of " + wrapper + "."):
                        getattr(Ocelot, wrapper)(h, *args)
    """)


# ---- the core's MD5 and SHA-1 against libcrypto, in C++ ------------------------------------------

@pytest.mark.timeout(400)
def test_native_md5_and_sha1_checks(monkeypatch):
    """Published answers, libcrypto on random data in random pieces and on
    counts about to carry, the state's fields as libcrypto's, and every SHA-1
    compression form this processor can run, each called directly; the
    digests take the SHA extensions where there are some and
    OCELOT_PORTABLE does not forbid them."""
    program = build_native_check("md5_sha1_check")
    monkeypatch.setenv("OCELOT_ROOT", str(ROOT))   # where the check finds tests/vectors
    flags = cpu_flags()
    has_sha = " sha_ni" in flags
    has_avx2 = all(f" {flag}" in flags for flag in ("avx2", "bmi1", "bmi2"))
    best = "SHA extensions" if has_sha else "AVX2" if has_avx2 else "SSE2"
    for portable, form in (("0", best), ("1", "portable")):
        result = run_native_check(program, portable)
        assert result.returncode == 0, result.stdout + result.stderr
        assert "MD5 and SHA-1 checks passed" in result.stdout
        assert f"the digests took: {form}" in result.stdout, result.stdout
        assert ("SHA extensions;" in result.stdout) == has_sha, result.stdout
        assert (", AVX2" in result.stdout) == has_avx2, result.stdout
