"""State strings: their byte layout, moving a computation between objects,
and what setstate refuses or takes."""
import struct

import pytest
from hypothesis import given, settings, strategies as st

import Ocelot
from conftest import hexbytes, read_vectors
from digests import BLOCK, CLASSES, VECTOR_FILE, hashing, op, reference

MD32 = ["MD5Hash", "SHAHash", "RIPEMDHash"]   # chaining values, bit count, 64-byte pending area
SIZE = {"MD2Hash": 148, "MD5Hash": 92, "SHAHash": 96, "RIPEMDHash": 96}

# The documented layout, as offsets into the string.
CHAIN_WORDS = {"MD5Hash": 4, "SHAHash": 5, "RIPEMDHash": 5}
BITS = {"MD5Hash": 16, "SHAHash": 20, "RIPEMDHash": 20}        # low word, then high word
AREA = {"MD5Hash": 24, "SHAHash": 28, "RIPEMDHash": 28, "MD2Hash": 4}
COUNT = {"MD5Hash": 88, "SHAHash": 92, "RIPEMDHash": 92, "MD2Hash": 0}
MD2_CHECKSUM, MD2_STATE = 20, 84
START_CHAIN = bytes.fromhex("0123456789abcdeffedcba9876543210f0e1d2c3")

SOME = settings(max_examples=60, deadline=None)


def state_after(cls, data):
    with hashing(cls, data) as h:
        return op(cls, "getstate")(h)


def digest_after(cls, data):
    with hashing(cls, data) as h:
        return op(cls, "digest")(h)


def known_answer(cls, message):
    for count, msg, digest in read_vectors(VECTOR_FILE[cls]):
        if hexbytes(msg) * int(count) == message:
            return hexbytes(digest)
    raise LookupError(f"{VECTOR_FILE[cls]} lists no digest of {message!r}")


def u32(state, offset):
    return struct.unpack_from("<I", state, offset)[0]


def with_u32(state, offset, value):
    out = bytearray(state)
    struct.pack_into("<I", out, offset, value & 0xFFFFFFFF)
    return bytes(out)


def area_offset(cls, k):
    """Where pending byte k stands: SHA-1 packs its words big-endian, so each group of four stands reversed."""
    return k if cls != "SHAHash" else (k & ~3) + 3 - (k & 3)


def expected_pending_area(cls, pending):
    """The whole pending area for these pending bytes, with every other byte zero."""
    area = bytearray(BLOCK[cls])
    for k, byte in enumerate(pending):
        area[area_offset(cls, k)] = byte
    return bytes(area)


def md32_layout(cls, chain, bit_count, pending):
    return (chain + struct.pack("<II", bit_count & 0xFFFFFFFF, bit_count >> 32)
            + expected_pending_area(cls, pending) + struct.pack("<i", len(pending)))


def md2_layout(pending, checksum=bytes(64), state=bytes(64)):
    return struct.pack("<i", len(pending)) + expected_pending_area("MD2Hash", pending) + checksum + state


def start_chain(cls):
    return START_CHAIN[:4 * CHAIN_WORDS[cls]]


def chain_of(cls, state):
    return state[:4 * CHAIN_WORDS[cls]]


# ---- the layout ----------------------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_new_object_holds_the_start_values(cls):
    state = state_after(cls, b"")
    assert type(state) is bytes and len(state) == SIZE[cls]
    if cls == "MD2Hash":
        assert state == bytes(148)
    else:
        assert state == md32_layout(cls, start_chain(cls), 0, b"")


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("message", [b"abc", b"abcde"])
def test_worked_layouts(cls, message):
    state = state_after(cls, message)
    if cls == "MD2Hash":
        expected = md2_layout(message)
    else:
        expected = md32_layout(cls, start_chain(cls), 8 * len(message), message)
    assert state == expected


def test_worked_layouts_byte_by_byte():
    # The same layouts spelled out, so a shared mistake in the helpers above cannot hide.
    sha = state_after("SHAHash", b"abcde")
    assert sha[20:28] == bytes.fromhex("2800000000000000")
    assert sha[28:36] == bytes.fromhex("6463626100000065")
    assert sha[92:96] == bytes.fromhex("05000000")
    assert state_after("SHAHash", b"abc")[28:32] == bytes.fromhex("00636261")
    for cls, area in (("RIPEMDHash", 28), ("MD5Hash", 24)):
        assert state_after(cls, b"abcde")[area:area + 8] == bytes.fromhex("6162636465000000")
        assert state_after(cls, b"abc")[area:area + 4] == bytes.fromhex("61626300")
    assert state_after("MD5Hash", b"abc")[:24] == bytes.fromhex("0123456789abcdeffedcba98765432101800000000000000")
    assert state_after("RIPEMDHash", b"abc")[:28] == state_after("SHAHash", b"abc")[:28]
    assert state_after("MD2Hash", b"abc")[:8] == bytes.fromhex("0300000061626300")


@pytest.mark.parametrize("cls", MD32)
def test_after_exactly_one_block(cls):
    state = state_after(cls, bytes(range(64)))
    assert u32(state, COUNT[cls]) == 0
    assert state[BITS[cls]:BITS[cls] + 8] == bytes.fromhex("0002000000000000")
    assert chain_of(cls, state) != start_chain(cls)
    # The compressed block is no longer pending and must not linger in the area.
    assert state[AREA[cls]:AREA[cls] + 64] == bytes(64)


def test_md2_after_exactly_one_block():
    state = state_after("MD2Hash", bytes(range(1, 17)))
    assert u32(state, 0) == 0
    assert state[4:20] == bytes(16)
    words = struct.unpack_from("<32I", state, MD2_CHECKSUM)
    assert all(w < 256 for w in words)
    assert any(words[:16]) and any(words[16:])
    # Only the low byte of each word carries the value.
    assert all(state[MD2_CHECKSUM + 4 * i + 1:MD2_CHECKSUM + 4 * i + 4] == bytes(3) for i in range(32))


@SOME
@given(cls=st.sampled_from(CLASSES), message=st.binary(max_size=300))
def test_counts_and_pending_bytes_follow_the_message(cls, message):
    state = state_after(cls, message)
    pending = message[len(message) - len(message) % BLOCK[cls]:]
    assert len(state) == SIZE[cls]
    assert u32(state, COUNT[cls]) == len(pending)
    assert state[AREA[cls]:AREA[cls] + BLOCK[cls]] == expected_pending_area(cls, pending)
    if cls == "MD2Hash":
        assert all(w < 256 for w in struct.unpack_from("<32I", state, MD2_CHECKSUM))
    else:
        assert state[BITS[cls]:BITS[cls] + 8] == struct.pack("<Q", 8 * len(message))
        assert (chain_of(cls, state) == start_chain(cls)) == (len(message) < 64)


@pytest.mark.parametrize("cls", CLASSES)
def test_no_earlier_input_survives_in_the_string(cls):
    block = BLOCK[cls]
    n = block + 6
    data = bytes(range(0x41, 0x41 + n))
    state = state_after(cls, data)
    area = state[AREA[cls]:AREA[cls] + block]
    assert area == expected_pending_area(cls, data[block:])
    assert not set(data[:block]) & set(area)
    if cls == "MD5Hash":   # the documented example: six pending bytes, then nothing
        assert area[6:] == bytes(58)


@pytest.mark.parametrize("cls", CLASSES)
def test_setstate_does_not_let_junk_in_unused_bytes_out_again(cls):
    state = bytearray(state_after(cls, b"abc"))
    area = AREA[cls]
    first_unused = area + 4   # the pending word is complete after byte 3; the rest is not significant
    state[first_unused:area + BLOCK[cls]] = b"\xaa" * (area + BLOCK[cls] - first_unused)
    with hashing(cls) as h:
        assert op(cls, "setstate")(h, bytes(state)) is None
        assert op(cls, "getstate")(h) == state_after(cls, b"abc")
        assert op(cls, "digest")(h) == known_answer(cls, b"abc")


# ---- written by hand, read back ------------------------------------------------------------------


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("message", [b"", b"abc", b"abcde", b"abcdefgh"])
def test_a_layout_written_by_hand_resumes_the_computation(cls, message):
    if cls == "MD2Hash":
        handmade = md2_layout(message)
    else:
        handmade = md32_layout(cls, start_chain(cls), 8 * len(message), message)
    expected = reference(cls, message) or digest_after(cls, message)
    with hashing(cls, b"something else entirely, longer than one block " * 3) as h:
        assert op(cls, "setstate")(h, handmade) is None
        assert op(cls, "digest")(h) == expected
        op(cls, "update")(h, b"xyz")
        assert op(cls, "digest")(h) == digest_after(cls, message + b"xyz")


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("form", [bytearray, memoryview], ids=["bytearray", "memoryview"])
def test_state_in_buffer_form(cls, form):
    with hashing(cls) as h:
        assert op(cls, "setstate")(h, form(state_after(cls, b"abc"))) is None
        assert op(cls, "digest")(h) == known_answer(cls, b"abc")


# ---- digest leaves the state alone; moving state between objects ---------------------------------


@pytest.mark.parametrize("cls", CLASSES)
def test_getstate_is_the_same_before_and_after_digest(cls):
    block = BLOCK[cls]
    for n in sorted({0, 1, 3, block - 9, block - 8, block - 1, block, block + 5, 3 * block - 1}):
        with hashing(cls, bytes(range(n)) if n < 256 else bytes(n)) as h:
            before = op(cls, "getstate")(h)
            op(cls, "digest")(h)
            op(cls, "hexdigest")(h)
            Ocelot.Hash_digest(h)
            assert op(cls, "getstate")(h) == before, n


@SOME
@given(cls=st.sampled_from(CLASSES), message=st.binary(max_size=300), data=st.data())
def test_state_moved_to_a_fresh_object_continues_the_message(cls, message, data):
    cut = data.draw(st.integers(0, len(message)))
    earlier = data.draw(st.binary(max_size=100))
    with hashing(cls, message[:cut]) as first, hashing(cls, earlier) as second:
        saved = op(cls, "getstate")(first)
        assert op(cls, "setstate")(second, saved) is None
        assert op(cls, "getstate")(second) == saved
        op(cls, "update")(first, message[cut:])
        op(cls, "update")(second, message[cut:])
        assert op(cls, "digest")(second) == op(cls, "digest")(first) == digest_after(cls, message)
        expected = reference(cls, message)
        if expected is not None:
            assert op(cls, "digest")(second) == expected


def test_sha1_and_ripemd160_take_each_others_strings():
    for n in (0, 8, 64, 72):   # pending lengths in whole words read back the same through either packing
        sha, rmd = state_after("SHAHash", bytes(range(n))), state_after("RIPEMDHash", bytes(range(n)))
        with hashing("SHAHash") as s, hashing("RIPEMDHash") as r:
            assert Ocelot.SHAHash_setstate(s, rmd) is None
            assert Ocelot.RIPEMDHash_setstate(r, sha) is None
            assert Ocelot.SHAHash_getstate(s) == rmd
            assert Ocelot.RIPEMDHash_getstate(r) == sha
    with hashing("SHAHash") as s:
        assert Ocelot.SHAHash_setstate(s, state_after("RIPEMDHash", b"abc")) is None
        assert chain_of("SHAHash", Ocelot.SHAHash_getstate(s)) == start_chain("SHAHash")
        assert u32(Ocelot.SHAHash_getstate(s), COUNT["SHAHash"]) == 3


# ---- carries at the block end and in the bit count -----------------------------------------------


@pytest.mark.parametrize("cls", MD32)
def test_pending_count_63_and_one_more_byte_completes_a_block(cls):
    data = bytes(range(100, 164))
    with hashing(cls, data[:63]) as h:
        state = op(cls, "getstate")(h)
        assert u32(state, COUNT[cls]) == 63
        op(cls, "update")(h, data[63:])
        after = op(cls, "getstate")(h)
        assert u32(after, COUNT[cls]) == 0
        assert u32(after, BITS[cls]) == 512
        assert chain_of(cls, after) != chain_of(cls, state)
        assert after == state_after(cls, data)


def test_md2_pending_15_and_one_more_byte_completes_a_block():
    data = bytes(range(200, 216))
    with hashing("MD2Hash", data[:15]) as h:
        state = op("MD2Hash", "getstate")(h)
        assert u32(state, 0) == 15 and state[MD2_CHECKSUM:] == bytes(128)
        op("MD2Hash", "update")(h, data[15:])
        after = op("MD2Hash", "getstate")(h)
        assert u32(after, 0) == 0 and after[4:20] == bytes(16) and any(after[MD2_CHECKSUM:])
        assert after == state_after("MD2Hash", data)


@pytest.mark.parametrize("cls", MD32)
@pytest.mark.parametrize("high", [0, 1, 0xFFFFFFFE])
def test_bit_count_carries_into_the_high_word(cls, high):
    pending = bytes(range(63))
    handmade = md32_layout(cls, start_chain(cls), (high << 32) | 0xFFFFFFF8, pending)
    with hashing(cls) as h:
        op(cls, "setstate")(h, handmade)
        op(cls, "update")(h, b"\x7f")
        after = op(cls, "getstate")(h)
    assert u32(after, BITS[cls]) == 0
    assert u32(after, BITS[cls] + 4) == high + 1
    assert u32(after, COUNT[cls]) == 0
    assert chain_of(cls, after) != start_chain(cls)
    # The block compressed is the 63 pending bytes and the new one, whatever the count said.
    with hashing(cls, pending + b"\x7f") as plain:
        assert chain_of(cls, after) == chain_of(cls, op(cls, "getstate")(plain))


# ---- what setstate refuses -----------------------------------------------------------------------


@pytest.fixture(params=CLASSES)
def busy(request):
    """An object in the middle of a message, with its state string and digest, to show that a refusal changes nothing."""
    cls = request.param
    with hashing(cls, b"the state that must survive " * 3) as h:
        yield cls, h, op(cls, "getstate")(h), op(cls, "digest")(h)


def assert_untouched(busy):
    cls, h, state, digest = busy
    assert op(cls, "getstate")(h) == state
    assert op(cls, "digest")(h) == digest


@pytest.mark.parametrize("length_of", [
    lambda n: n - 1, lambda n: n + 1, lambda n: 0, lambda n: 2 * n, lambda n: 91, lambda n: 93,
], ids=["one-short", "one-over", "empty", "double", "91", "93"])
def test_wrong_lengths_are_refused(busy, length_of):
    cls = busy[0]
    length = length_of(SIZE[cls])
    good = state_after(cls, b"abc")
    candidate = (good * 3)[:length]
    with pytest.raises(ValueError, match="^wrong state string$"):
        op(cls, "setstate")(busy[1], candidate)
    assert_untouched(busy)


@pytest.mark.parametrize("source, target", [
    ("MD5Hash", "SHAHash"), ("MD5Hash", "RIPEMDHash"), ("SHAHash", "MD5Hash"), ("MD2Hash", "MD5Hash"),
    ("RIPEMDHash", "MD2Hash"),
])
def test_another_sizes_string_is_refused(source, target):
    with hashing(target, b"keep me") as h:
        before = op(target, "getstate")(h)
        with pytest.raises(ValueError, match="^wrong state string$"):
            op(target, "setstate")(h, state_after(source, b"abc"))
        assert op(target, "getstate")(h) == before


def test_conversion_of_a_non_buffer_state_makes_a_wrong_length(busy):
    cls = busy[0]
    with pytest.raises(ValueError, match="^wrong state string$"):
        op(cls, "setstate")(busy[1], 123)
    assert_untouched(busy)


# Fields whose values would take the digest code outside its state. Each case is a field offset and a value.
OUT_OF_RANGE = {
    cls: [(COUNT[cls], v) for v in (64, 65, 0x7FFFFFFF, -1, -64, -0x80000000)] for cls in MD32
}
OUT_OF_RANGE["MD2Hash"] = (
    [(0, v) for v in (16, 17, 64, 0x7FFFFFFF, -1, -0x80000000)]
    + [(base + 4 * i, v) for base in (MD2_CHECKSUM, MD2_STATE) for i in (0, 7, 15) for v in (256, 0x1FF, 0xFFFFFFFF)]
    + [(MD2_STATE + 4 * 3 + 1, 1)]   # a set bit in an upper byte is 256 or more, too
)


@pytest.mark.parametrize("cls", CLASSES)
def test_fields_out_of_range_are_refused_and_change_nothing(cls, isolated):
    # A fresh interpreter, so a string that got through and broke memory fails this test and not the run.
    isolated(f"""
        import struct, pytest
        cls = {cls!r}
        setstate, getstate, digest = (getattr(Ocelot, cls + "_" + n) for n in ("setstate", "getstate", "digest"))
        good = getstate(getattr(Ocelot, "new_" + cls)(b"abc"))
        h = getattr(Ocelot, "new_" + cls)(b"the state that must survive" * 3)
        before, answer = getstate(h), digest(h)
        for offset, value in {OUT_OF_RANGE[cls]!r}:
            bad = bytearray(good)
            if offset % 4:
                bad[offset] |= value
            else:
                struct.pack_into("<I", bad, offset, value & 0xFFFFFFFF)
            with pytest.raises(ValueError, match="^wrong state string$"):
                setstate(h, bytes(bad))
            assert getstate(h) == before, (offset, value)
            assert digest(h) == answer, (offset, value)
    """)


@pytest.mark.parametrize("cls", CLASSES)
def test_fields_at_the_edge_of_their_range_are_taken(cls):
    good = state_after(cls, b"abc")
    if cls == "MD2Hash":
        edges = [(0, 15), (0, 0)] + [(base + 4 * i, 255) for base in (MD2_CHECKSUM, MD2_STATE) for i in (0, 15)]
    else:
        edges = [(COUNT[cls], 63), (COUNT[cls], 0)]
    for offset, value in edges:
        edge = with_u32(good, offset, value)
        with hashing(cls) as h:
            assert op(cls, "setstate")(h, edge) is None
            assert u32(op(cls, "getstate")(h), offset) == value
            assert len(op(cls, "digest")(h)) == len(digest_after(cls, b""))
            op(cls, "update")(h, bytes(200))   # carries every kind of block through the taken state


# ---- accepted although no message leads there ----------------------------------------------------


@pytest.mark.parametrize("cls", MD32)
def test_a_bit_count_that_disagrees_with_the_pending_count_is_taken(cls):
    odd = with_u32(state_after(cls, b"abc"), BITS[cls], 8 * 1000 + 3)
    odd = with_u32(odd, BITS[cls] + 4, 7)
    with hashing(cls) as h:
        assert op(cls, "setstate")(h, odd) is None
        assert op(cls, "getstate")(h) == odd
        digest = op(cls, "digest")(h)
        assert len(digest) == len(digest_after(cls, b""))
        assert digest != known_answer(cls, b"abc")   # the length is part of the padding
        op(cls, "update")(h, b"d")
        state = op(cls, "getstate")(h)
        assert u32(state, BITS[cls]) == 8 * 1001 + 3 and u32(state, COUNT[cls]) == 4


@pytest.mark.parametrize("cls", MD32)
def test_set_bits_beside_the_last_pending_byte_are_taken(cls):
    good = bytearray(state_after(cls, b"abc"))
    spare = AREA[cls] + (0 if cls == "SHAHash" else 3)   # the byte of the partial word that holds no input
    assert good[spare] == 0
    good[spare] = 0xFF
    with hashing(cls) as h:
        assert op(cls, "setstate")(h, bytes(good)) is None
        assert u32(op(cls, "getstate")(h), COUNT[cls]) == 3
        assert len(op(cls, "digest")(h)) == len(digest_after(cls, b""))


# ---- strings an earlier build wrote --------------------------------------------------------------

EARLIER_STRINGS = read_vectors("md5-sha1-states.txt")


@pytest.mark.parametrize("cls, origin, prefix, state, suffix, continued, digest", EARLIER_STRINGS,
                         ids=[f"{row[0]}-{row[1]}-{i}" for i, row in enumerate(EARLIER_STRINGS)])
def test_a_string_from_an_earlier_build_is_read_and_continued_as_that_build_did(
        cls, origin, prefix, state, suffix, continued, digest):
    state, continued, digest = hexbytes(state), hexbytes(continued), hexbytes(digest)
    if origin == "hashed":
        # This build writes the same bytes for the same input, and the digest is the message's.
        assert state_after(cls, hexbytes(prefix)) == state
        assert digest == reference(cls, hexbytes(prefix) + hexbytes(suffix))
    with hashing(cls, b"an unrelated computation that the string replaces") as h:
        assert op(cls, "setstate")(h, state) is None
        if origin == "hashed":
            assert op(cls, "getstate")(h) == state
        op(cls, "update")(h, hexbytes(suffix))
        assert op(cls, "getstate")(h) == continued
        assert op(cls, "digest")(h) == digest


def test_the_earlier_strings_cover_both_digests_and_every_edge_of_the_pending_count():
    counts = {(row[0], u32(hexbytes(row[3]), COUNT[row[0]])) for row in EARLIER_STRINGS}
    for cls in ("MD5Hash", "SHAHash"):
        assert {0, 1, 55, 56, 63} <= {n for c, n in counts if c == cls}
        assert {row[1] for row in EARLIER_STRINGS if row[0] == cls} == {"hashed", "given"}
