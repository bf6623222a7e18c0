"""ocelot_crypto's hash objects: hashlib's conventions, state strings, pickling and moving between processes."""
import concurrent.futures
import copy
import hashlib
import io
import pickle
import sys

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import Ocelot
import ocelot_crypto
from conftest import hexbytes, read_vectors
from digests import VECTOR_FILE, hashing

# name, flat class, digest size, block size
ALGORITHMS = [
    ("md2", "MD2Hash", 16, 16),
    ("md5", "MD5Hash", 16, 64),
    ("sha1", "SHAHash", 20, 64),
    ("ripemd160", "RIPEMDHash", 20, 64),
]
NAMES = [a[0] for a in ALGORITHMS]
FLAT = {a[0]: a[1] for a in ALGORITHMS}


def flat_state(name, data):
    with hashing(FLAT[name], data) as h:
        return getattr(Ocelot, FLAT[name] + "_getstate")(h)


@pytest.mark.parametrize("name, cls, digest_size, block_size", ALGORITHMS)
def test_attributes_and_constructors(name, cls, digest_size, block_size):
    h = ocelot_crypto.new(name.upper(), b"abc")
    assert (h.name, h.digest_size, h.block_size) == (name, digest_size, block_size)
    assert type(h) is getattr(ocelot_crypto, name)
    assert name in ocelot_crypto.algorithms_available
    assert getattr(ocelot_crypto, name)(data=b"abc").digest() == h.digest()
    assert len(h.digest()) == digest_size


@pytest.mark.parametrize("name", NAMES)
def test_known_answers(name):
    for count, message, digest in read_vectors(VECTOR_FILE[FLAT[name]]):
        h = ocelot_crypto.new(name)
        piece = hexbytes(message)
        for _ in range(int(count)):
            h.update(piece)
        assert h.hexdigest() == digest
        assert h.digest() == hexbytes(digest)


@pytest.mark.parametrize("name", NAMES)
@settings(max_examples=40, deadline=None)
@given(data=st.binary(max_size=300), cuts=st.lists(st.integers(0, 300), max_size=4))
def test_pieces_state_and_copy_match_the_flat_module(name, data, cuts):
    h = ocelot_crypto.new(name)
    at = 0
    for cut in sorted(cuts) + [len(data)]:
        h.update(memoryview(data)[at:cut] if cut > at else b"")
        at = max(at, cut)
    assert h.getstate() == flat_state(name, data)
    assert h.digest() == ocelot_crypto.new(name, data).digest()
    # copies, pickles and resumed objects go on from the same state, each on its own
    others = [h.copy(), copy.copy(h), copy.deepcopy(h), pickle.loads(pickle.dumps(h)),
              ocelot_crypto.from_state(name, h.getstate())]
    h.update(b"more")
    for other in others:
        assert type(other) is type(h)
        assert other.getstate() == flat_state(name, data)
        other.update(b"more")
        assert other.digest() == h.digest()


def test_pickle_names_the_public_function():
    blob = pickle.dumps(ocelot_crypto.md5(b"x"))
    assert b"ocelot_crypto" in blob and b"from_state" in blob and b"_native" not in blob


@pytest.mark.parametrize("bad, message", [
    (b"", "wrong state string"),
    (bytes(95), "wrong state string"),
    (bytes(88) + (64).to_bytes(4, "little"), "wrong state string"),   # pending count out of range
])
def test_from_state_refuses_bad_states(bad, message):
    with pytest.raises(ValueError, match=message):
        ocelot_crypto.from_state("md5", bad)


@pytest.mark.parametrize("name", ["md5", "MD5", "Sha1", "md5\x00junk", "md5\x00", "md5 ", "sha256", "\udc80", ""])
def test_from_state_takes_exactly_the_names_new_takes(name):
    state = ocelot_crypto.new("md5" if name.lower().startswith("md5") else "sha1", b"abc").getstate()
    try:
        made = ocelot_crypto.new(name, b"abc")
    except ValueError as e:
        with pytest.raises(ValueError) as refused:
            ocelot_crypto.from_state(name, state)
        assert str(refused.value) == str(e)
    else:
        assert ocelot_crypto.from_state(name, state).digest() == made.digest()


def test_from_state_and_new_refuse_unknown_names_and_wrong_types():
    with pytest.raises(ValueError, match="unsupported hash type sha256"):
        ocelot_crypto.new("sha256")
    with pytest.raises(ValueError, match="unsupported hash type"):
        ocelot_crypto.from_state("sha256", bytes(96))
    with pytest.raises(TypeError, match="'name'"):
        ocelot_crypto.from_state(b"md5", bytes(92))
    with pytest.raises(TypeError, match="'state'"):
        ocelot_crypto.from_state("md5", "x" * 92)


@pytest.mark.parametrize("bad", ["abc", 123, 1.5, None, [1, 2]])
def test_only_bytes_like_data(bad):
    with pytest.raises(TypeError, match="argument 'data' must be bytes-like"):
        ocelot_crypto.md5().update(bad)
    with pytest.raises(TypeError, match="argument 'data' must be bytes-like"):
        ocelot_crypto.sha1(bad)


def test_bytes_like_inputs():
    import array
    want = ocelot_crypto.md5(b"\x01\x00\x00\x00\x02\x00\x00\x00").digest()
    for data in (bytearray(b"\x01\x00\x00\x00\x02\x00\x00\x00"), memoryview(b"\x01\x00\x00\x00\x02\x00\x00\x00"),
                 array.array("I", [1, 2]) if array.array("I").itemsize == 4 else b"\x01\x00\x00\x00\x02\x00\x00\x00"):
        assert ocelot_crypto.md5(data).digest() == want


def _finish(blob, tail):
    h = pickle.loads(blob)
    h.update(tail)
    return h.hexdigest()


@pytest.mark.parametrize("name", NAMES)
def test_finished_in_another_process(name):
    data = bytes(range(256)) * 40 + b"tail"
    h = ocelot_crypto.new(name, data[:3333])
    with concurrent.futures.ProcessPoolExecutor(max_workers=1) as pool:
        done = pool.submit(_finish, pickle.dumps(h), data[3333:]).result(timeout=60)
    assert done == ocelot_crypto.new(name, data).hexdigest()


@pytest.mark.skipif(not hasattr(hashlib, "file_digest"), reason="hashlib.file_digest is new in 3.11")
@pytest.mark.parametrize("name", NAMES)
def test_hashlib_file_digest(name, tmp_path):
    data = b"0123456789" * 100000
    path = tmp_path / "f"
    path.write_bytes(data)
    with open(path, "rb") as f:
        assert hashlib.file_digest(f, getattr(ocelot_crypto, name)).digest() == ocelot_crypto.new(name, data).digest()
    assert hashlib.file_digest(io.BytesIO(data), getattr(ocelot_crypto, name)).hexdigest() == \
        ocelot_crypto.new(name, data).hexdigest()


@pytest.mark.parametrize("name", ["md5", "sha1"])
def test_serves_hmac_as_a_digest_constructor(name):
    import hmac
    assert hmac.new(b"key", b"message", getattr(ocelot_crypto, name)).hexdigest() == \
        hmac.new(b"key", b"message", name).hexdigest()


@pytest.mark.parametrize("name", ["md5", "sha1", "ripemd160"])
def test_agrees_with_hashlib(name):
    try:
        want = hashlib.new(name, b"The quick brown fox").hexdigest()
    except ValueError:
        pytest.skip(f"this hashlib has no {name}")
    assert ocelot_crypto.new(name, b"The quick brown fox").hexdigest() == want
