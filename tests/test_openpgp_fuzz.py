"""ocelot_crypto.openpgp's packet reader under random and spoilt input: packets
in every header form read back as written, and any bytes at all, random or a
gpg message mutated, give the message or an OpenPGPError, never another
exception or a hang."""
import shutil
import subprocess

import pytest
from hypothesis import HealthCheck, assume, given, settings
from hypothesis import strategies as st

from ocelot_crypto import openpgp
from test_openpgp import stop_agent

GPG = shutil.which("gpg")
PASS = b"pw"


def header(tag, length, form):
    """A packet header in one of the forms RFC 4880 4.2 allows for this length."""
    if form == "old":
        if length < 256:
            return bytes([0x80 | tag << 2, length])
        if length < 65536:
            return bytes([0x81 | tag << 2]) + length.to_bytes(2, "big")
        return bytes([0x82 | tag << 2]) + length.to_bytes(4, "big")
    if form == "new-long":
        return bytes([0xC0 | tag, 255]) + length.to_bytes(4, "big")
    if length < 192:
        return bytes([0xC0 | tag, length])
    if length < 8384:
        n = length - 192
        return bytes([0xC0 | tag, (n >> 8) + 192, n & 0xFF])
    return bytes([0xC0 | tag, 255]) + length.to_bytes(4, "big")


def partial(tag, body, power):
    """The body in partial lengths of 2**power, then a last definite length."""
    out = bytearray([0xC0 | tag])
    size = 1 << power
    while len(body) >= size:
        out += bytes([224 + power]) + body[:size]
        body = body[size:]
    return bytes(out) + header(0, len(body), "new")[1:] + body


packet = st.tuples(st.integers(1, 15), st.binary(max_size=3000),
                   st.sampled_from(["old", "new", "new-long", "partial"]), st.integers(0, 10))


def frame(tag, body, form, power):
    return partial(tag, body, power) if form == "partial" else header(tag, len(body), form) + body


@settings(max_examples=150, deadline=None)
@given(st.lists(packet, max_size=5), st.booleans())
def test_framing_reads_back(packets, streamed):
    data = b"".join(frame(*p) for p in packets)
    if streamed:   # the same bytes as a decompressed stream gives them: pieces, no length known ahead
        source = openpgp._Source(pieces=iter([data[i:i + 700] for i in range(0, len(data), 700)]))
    else:
        source = openpgp._Source(data)
    got = [(tag, b"".join(body)) for tag, body in openpgp._packets(source)]
    assert got == [(tag, body) for tag, body, _, _ in packets]


@settings(max_examples=150, deadline=None)
@given(st.lists(packet, min_size=1, max_size=3), st.data())
def test_framing_cut_anywhere(packets, data):
    framed = [frame(*p) for p in packets]
    whole = b"".join(framed)
    ends = {sum(map(len, framed[:i])) for i in range(len(framed) + 1)}
    cut = data.draw(st.integers(0, len(whole) - 1))
    assume(cut not in ends)   # a cut between packets leaves whole packets
    with pytest.raises(openpgp.OpenPGPError, match="past the end"):
        for _, body in openpgp._packets(openpgp._Source(whole[:cut])):
            for _ in body:
                pass


def only_clear_errors(message):
    try:
        openpgp.decrypt(message, PASS)
    except openpgp.OpenPGPError as e:
        assert "\n" not in str(e) and str(e)


@settings(max_examples=200, deadline=None)
@given(st.binary(max_size=400))
def test_random_bytes(message):
    only_clear_errors(message)


@settings(max_examples=100, deadline=None)
@given(st.lists(st.tuples(st.sampled_from([1, 3, 8, 9, 10, 11, 18]), st.binary(max_size=60)), max_size=4))
def test_random_packets(packets):
    only_clear_errors(b"".join(header(tag, len(body), "new") + body for tag, body in packets))


@pytest.fixture(scope="module")
def samples(tmp_path_factory):
    if GPG is None:
        pytest.skip("gpg is not installed")
    home = tmp_path_factory.mktemp("gnupg")
    home.chmod(0o700)
    made = []
    for extra in (["--compress-algo", "zip"], ["--compress-algo", "bzip2", "--rfc2440"], ["--armor"]):
        made.append(subprocess.run(
            [GPG, "--homedir", str(home), "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "pw",
             "--symmetric", "--cipher-algo", "CAST5", "--s2k-count", "1024", *extra],
            input=b"some plaintext " * 200, stdout=subprocess.PIPE, check=True, timeout=60).stdout)
    stop_agent(home)
    return made


@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(st.data())
def test_mutated_gpg_messages(samples, data):
    message = bytearray(data.draw(st.sampled_from(samples)))
    for _ in range(data.draw(st.integers(1, 4))):
        at = data.draw(st.integers(0, len(message) - 1))
        how = data.draw(st.sampled_from(["flip", "cut", "insert", "delete"]))
        if how == "flip":
            message[at] ^= 1 << data.draw(st.integers(0, 7))
        elif how == "cut":
            del message[at:]
        elif how == "insert":
            message[at:at] = data.draw(st.binary(min_size=1, max_size=8))
        else:
            del message[at:at + data.draw(st.integers(1, 8))]
        if not message:
            break
    only_clear_errors(bytes(message))
