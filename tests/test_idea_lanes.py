"""IDEA on SIMD lanes against IDEA written out here from its definition.

The module runs IDEA's directions without a chain (ECB both ways, CBC and
CFB decryption) on SSE2 or AVX2 lanes, 8 or 16 blocks per vector, where
the processor has them, and the portable rounds for the rest and
everywhere else. A slow but plain IDEA in Python (checked first against
the published vectors) says what every mode must give, for random keys and
IVs and for lengths drawn across the lane groups (short, around 8, 16 and
32 blocks, past several batches), cut into pieces at any byte so that CFB
resumes at every position, in both directions. The same check runs again
in a child interpreter with OCELOT_PORTABLE=1, and a C++ check compares
each SIMD form the processor has with the portable rounds directly.
"""
import pathlib

from hypothesis import given, settings, strategies as st

import Ocelot
from cipher_runs import build_native_check, cpu_flags, run_native_check, run_portable
from conftest import delete_after_test

ROOT = pathlib.Path(__file__).resolve().parent.parent
MODES = {"ECB": Ocelot.ECB, "CBC": Ocelot.CBC, "CFB": Ocelot.CFB}


# IDEA from its definition: 16-bit words, big-endian; multiplication modulo
# 2^16 + 1 with 0 standing for 2^16.
def _mul(a, b):
    return ((a or 0x10000) * (b or 0x10000) % 0x10001) & 0xFFFF


def _encrypt_subkeys(key):
    k = int.from_bytes(key, "big")
    subkeys = []
    while len(subkeys) < 52:
        subkeys += [(k >> (112 - 16 * i)) & 0xFFFF for i in range(8)]
        k = ((k << 25) | (k >> 103)) & ((1 << 128) - 1)
    return subkeys[:52]


def _decrypt_subkeys(ek):
    inv = lambda x: pow(x or 0x10000, 0x10001 - 2, 0x10001) & 0xFFFF  # noqa: E731
    neg = lambda x: (-x) & 0xFFFF  # noqa: E731
    dk = []
    for j in range(9):
        e = ek[6 * (8 - j):6 * (8 - j) + 4]
        ends = j in (0, 8)
        dk += [inv(e[0]), neg(e[1] if ends else e[2]), neg(e[2] if ends else e[1]), inv(e[3])]
        if j < 8:
            dk += ek[6 * (7 - j) + 4:6 * (7 - j) + 6]
    return dk


def _crypt_block(z, block):
    x1, x2, x3, x4 = (int.from_bytes(block[i:i + 2], "big") for i in range(0, 8, 2))
    for r in range(8):
        k = z[6 * r:6 * r + 6]
        x1 = _mul(x1, k[0])
        x2 = (x2 + k[1]) & 0xFFFF
        x3 = (x3 + k[2]) & 0xFFFF
        x4 = _mul(x4, k[3])
        t0 = _mul(x1 ^ x3, k[4])
        t1 = _mul((t0 + (x2 ^ x4)) & 0xFFFF, k[5])
        t2 = (t0 + t1) & 0xFFFF
        x1, x2, x3, x4 = x1 ^ t1, x3 ^ t1, x2 ^ t2, x4 ^ t2
    k = z[48:52]
    out = (_mul(x1, k[0]), (x3 + k[1]) & 0xFFFF, (x2 + k[2]) & 0xFFFF, _mul(x4, k[3]))
    return b"".join(w.to_bytes(2, "big") for w in out)


class Reference:
    """IDEA in one mode, its chaining state carried across calls."""

    def __init__(self, key, mode, iv):
        self.ek = _encrypt_subkeys(key)
        self.dk = _decrypt_subkeys(self.ek)
        self.mode, self.iv, self.pos = mode, bytearray(iv), 0

    def run(self, data, encrypt):
        out = bytearray()
        if self.mode == "ECB":
            z = self.ek if encrypt else self.dk
            for i in range(0, len(data), 8):
                out += _crypt_block(z, data[i:i + 8])
        elif self.mode == "CBC":
            for i in range(0, len(data), 8):
                block = data[i:i + 8]
                if encrypt:
                    c = _crypt_block(self.ek, bytes(a ^ b for a, b in zip(block, self.iv)))
                    out += c
                    self.iv = bytearray(c)
                else:
                    out += bytes(a ^ b for a, b in zip(_crypt_block(self.dk, block), self.iv))
                    self.iv = bytearray(block)
        else:
            # The register is encrypted at the start of each block; the
            # keystream of a block begun in an earlier call is kept.
            for byte in data:
                if self.pos == 0:
                    self.stream = _crypt_block(self.ek, bytes(self.iv))
                c = byte ^ self.stream[self.pos]
                out.append(c)
                self.iv[self.pos] = c if encrypt else byte
                self.pos = (self.pos + 1) % 8
        return bytes(out)


def _vectors():
    rows = []
    for line in (ROOT / "tests/vectors/idea-ecb.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            rows.append(tuple(bytes.fromhex(f) for f in line.split()))
    return rows


def test_the_reference_gives_the_published_vectors():
    rows = _vectors()
    assert len(rows) >= 4
    for key, plain, cipher in rows:
        ek = _encrypt_subkeys(key)
        assert _crypt_block(ek, plain) == cipher
        assert _crypt_block(_decrypt_subkeys(ek), cipher) == plain


def test_the_published_vectors_in_lane_groups():
    """Each vector repeated 37 times (two AVX2 groups, a half group and a rest) through ECB."""
    for key, plain, cipher in _vectors():
        enc = delete_after_test(Ocelot.new_IDEACipher(key, Ocelot.ECB, bytes(8)))
        assert Ocelot.IDEACipher_encrypt(enc, plain * 37) == cipher * 37
        dec = delete_after_test(Ocelot.new_IDEACipher(key, Ocelot.ECB, bytes(8)))
        assert Ocelot.IDEACipher_decrypt(dec, cipher * 37) == plain * 37


# Block counts across the lane groups: the SIMD groups are 8 and 16 blocks,
# the modes' batches 256, their tail groups 8 and 4.
block_counts = st.one_of(st.integers(0, 40), st.integers(60, 140), st.sampled_from([255, 256, 257, 511, 789]))


@settings(max_examples=60, deadline=None)
@given(key=st.binary(min_size=16, max_size=16), iv=st.binary(min_size=8, max_size=8),
       mode=st.sampled_from(sorted(MODES)), encrypt=st.booleans(), blocks=block_counts,
       extra=st.integers(0, 7), cuts=st.lists(st.integers(0, 4200), max_size=4), data=st.data())
def test_every_mode_matches_the_reference(key, iv, mode, encrypt, blocks, extra, cuts, data):
    n = 8 * blocks + (extra if mode == "CFB" else 0)
    message = data.draw(st.binary(min_size=n, max_size=n))
    # Words of zero are where the multiplication's correction matters.
    if blocks and data.draw(st.booleans()):
        message = bytes(0 if (i // 2) % 3 == 0 else b for i, b in enumerate(message))
    if mode == "CFB":
        points = sorted({0, n, *(c for c in cuts if c <= n)})
    else:
        points = sorted({0, n, *(c - c % 8 for c in cuts if c <= n)})
    reference = Reference(key, mode, iv)
    handle = delete_after_test(Ocelot.new_IDEACipher(key, MODES[mode], iv))
    crypt = Ocelot.IDEACipher_encrypt if encrypt else Ocelot.IDEACipher_decrypt
    for a, b in zip(points, points[1:]):
        piece = message[a:b]
        assert crypt(handle, piece) == reference.run(piece, encrypt), (mode, encrypt, a, b)


def test_the_portable_rounds_alone_match_the_reference():
    """The check above in a fresh interpreter forced onto the portable path."""
    proc = run_portable(__file__, "test_every_mode_matches_the_reference",
                        "test_the_published_vectors_in_lane_groups", timeout=110)
    assert proc.returncode == 0, proc.stdout[-4000:] + proc.stderr[-4000:]
    assert "2 passed" in proc.stdout


def test_native_checks():
    """Each SIMD form the processor has against the portable rounds, in C++,
    and nothing on SIMD lanes under OCELOT_PORTABLE=1."""
    program = build_native_check("idea_check")
    flags = cpu_flags()
    x86 = " sse2" in flags
    for portable in ("0", "1"):
        result = run_native_check(program, portable, timeout=60)
        assert result.returncode == 0, result.stdout + result.stderr
        assert result.stdout.rstrip().endswith("ok"), result.stdout
        if portable == "1":
            assert "width 0" in result.stdout
        elif x86:
            assert "sse2 checked" in result.stdout
            if " avx2" in flags:
                assert "avx2 checked" in result.stdout and "width 16" in result.stdout
