"""ocelot_crypto's OFB, CFB-8, CFB-1, CTR and OpenPGP modes: against pycryptodome, `cryptography` and the
openssl command where they have the cipher and the mode, against each mode's definition built here on the
object's ECB where none does (RC5 everywhere, IDEA's CFB-8 and CTR, CFB-1 but for DES and triple DES), and
against NIST's triple-DES answers; the CTR counter's end; the arguments' rules; the flat module unchanged."""
import os
import shutil
import subprocess

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import Ocelot
import ocelot_crypto
from conftest import hexbytes, read_vectors
from ocelot_crypto import CAST, DES, DES3, DESX, IDEA, RC2, RC5, Blowfish

# module, key length, extra constructor arguments
CIPHERS = [
    (Blowfish, 16, {}),
    (CAST, 16, {}),
    (DES, 8, {}),
    (DES3, 16, {}),
    (DES3, 24, {}),
    (DESX, 24, {}),
    (IDEA, 16, {}),
    (RC2, 16, {}),
    (RC5, 16, {"rounds": 12}),
]
IDS = [c[0].__name__.rsplit(".", 1)[1] + ("-3key" if c[0] is DES3 and c[1] == 24 else "") for c in CIPHERS]

# name: (mode number, how each object is made from (iv, nonce, initial value))
MODES = {
    "OFB": lambda m, iv, nonce, init: dict(mode=m.MODE_OFB, IV=iv),
    "CFB64": lambda m, iv, nonce, init: dict(mode=m.MODE_CFB, IV=iv),
    "CFB8": lambda m, iv, nonce, init: dict(mode=m.MODE_CFB, IV=iv, segment_size=8),
    "CFB1": lambda m, iv, nonce, init: dict(mode=m.MODE_CFB, IV=iv, segment_size=1),
    "CTR": lambda m, iv, nonce, init: dict(mode=m.MODE_CTR, nonce=nonce, initial_value=init),
    "OPENPGP": lambda m, iv, nonce, init: dict(mode=m.MODE_OPENPGP, IV=iv),
}


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


# ---- each mode from its definition, over the object's ECB ----

def ref_ofb(E, iv, data):
    out, reg = b"", iv
    for at in range(0, len(data), 8):
        reg = E(reg)
        out += xor(data[at:at + 8], reg)
    return out


def ref_cfb(E, iv, data, bits, decrypt):
    """Segments of `bits` (1, 8 or 64), each byte's most significant bit first."""
    reg = int.from_bytes(iv, "big")
    stream = int.from_bytes(data, "big") if data else 0
    total = len(data) * 8
    out = 0
    for at in range(0, total, bits):
        seg = (stream >> (total - at - bits)) & ((1 << bits) - 1)
        ks = int.from_bytes(E(reg.to_bytes(8, "big")), "big") >> (64 - bits)
        res = seg ^ ks
        out = (out << bits) | res
        reg = ((reg << bits) | (seg if decrypt else res)) & ((1 << 64) - 1)
    return out.to_bytes(len(data), "big") if data else b""


def ref_cfb64_bytes(E, iv, data, decrypt):
    whole = len(data) + (-len(data)) % 8
    padded = data + bytes(whole - len(data))
    if decrypt:
        # the bytes past the end are not ciphertext: decrypt block by block, so they never reach a register
        out, reg = b"", iv
        for at in range(0, whole, 8):
            block = padded[at:at + 8]
            out += xor(block, E(reg))
            reg = block
        return out[:len(data)]
    return ref_cfb(E, iv, padded, 64, False)[:len(data)]


def ref_ctr(E, nonce, initial, data):
    counter_bits = 8 * (8 - len(nonce))
    blocks = (len(data) + 7) // 8
    counters = b"".join(nonce + ((initial + i) % (1 << counter_bits)).to_bytes(8 - len(nonce), "big")
                        for i in range(blocks))
    return xor(data, E(counters))


def ref_openpgp(E, iv, data):
    prefix = ref_cfb64_bytes(E, bytes(8), iv + iv[6:8], False)
    return prefix + ref_cfb64_bytes(E, prefix[2:], data, False)


def reference(name, E, iv, nonce, init, data, decrypt):
    if name == "OFB":
        return ref_ofb(E, iv, data)
    if name == "CTR":
        return ref_ctr(E, nonce, init, data)
    if name == "OPENPGP":
        return ref_openpgp(E, iv, data)
    if name == "CFB64":
        return ref_cfb64_bytes(E, iv, data, decrypt)
    return ref_cfb(E, iv, data, 8 if name == "CFB8" else 1, decrypt)


def in_pieces(call, data, cuts):
    out, at = b"", 0
    for n in cuts + [len(data)]:
        out += call(data[at:at + n])
        at = min(len(data), at + n)
    return out


@pytest.mark.parametrize("module, key_len, extra", CIPHERS, ids=IDS)
@pytest.mark.parametrize("name", list(MODES))
@settings(max_examples=10, deadline=None)
@given(data=st.data())
def test_every_mode_follows_its_definition_in_pieces(module, key_len, extra, name, data):
    key = data.draw(st.binary(min_size=key_len, max_size=key_len))
    iv = data.draw(st.binary(min_size=8, max_size=8))
    long = data.draw(st.booleans())
    nonce = data.draw(st.binary(max_size=6 if long else 7))   # a long message would wrap a 1-byte counter
    init = data.draw(st.integers(0, (1 << (8 * (8 - len(nonce)))) - 1))
    message = data.draw(st.binary(max_size=40 if name == "CFB1" else 150))
    if long:
        # long enough for the lanes of every cipher, the batches and the calls without the interpreter's lock
        message += os.urandom(1500 if name == "CFB1" else 9000)
    cuts = data.draw(st.lists(st.integers(0, 30), max_size=6)) + data.draw(st.lists(st.integers(0, 5000), max_size=2))
    E = module.new(key, module.MODE_ECB, **extra).encrypt
    want = reference(name, E, iv, nonce, init, message, False)
    args = MODES[name](module, iv, nonce, init)
    got = in_pieces(module.new(key, **args, **extra).encrypt, message, cuts)
    assert got == want
    if name == "OPENPGP":
        args["IV"] = want[:10]
        want = want[10:]
    assert in_pieces(module.new(key, **args, **extra).decrypt, want, cuts) == message


# ---- peers ----

def pycryptodome_new(module):
    name = module.__name__.rsplit(".", 1)[1]
    if name == "RC2":
        ARC2 = pytest.importorskip("Crypto.Cipher.ARC2")
        return lambda key, mode, **kw: ARC2.new(key, mode, effective_keylen=1024, **kw)
    return pytest.importorskip(f"Crypto.Cipher.{name}").new


def two_key_des3(data):
    """A two-key triple-DES key pycryptodome takes: its halves differ even after parity is ignored."""
    key = data.draw(st.binary(min_size=16, max_size=16))
    strip = bytes(b & 0xFE for b in key)
    if strip[:8] == strip[8:]:
        key = key[:8] + bytes(b ^ 0x02 for b in key[8:])
    return key


PEER_MODES = {
    "OFB": lambda m, iv, nonce: dict(mode=m.MODE_OFB, iv=iv),
    "CFB64": lambda m, iv, nonce: dict(mode=m.MODE_CFB, iv=iv, segment_size=64),
    "CFB8": lambda m, iv, nonce: dict(mode=m.MODE_CFB, iv=iv, segment_size=8),
    "CTR": lambda m, iv, nonce: dict(mode=m.MODE_CTR, nonce=nonce, initial_value=5),
    "OPENPGP": lambda m, iv, nonce: dict(mode=m.MODE_OPENPGP, iv=iv),
}


@pytest.mark.parametrize("module", [Blowfish, CAST, DES, DES3, RC2], ids=["Blowfish", "CAST", "DES", "DES3", "RC2"])
@pytest.mark.parametrize("name", list(PEER_MODES))
@settings(max_examples=8, deadline=None)
@given(data=st.data())
def test_modes_match_pycryptodome(module, name, data):
    peer_new = pycryptodome_new(module)
    key = two_key_des3(data) if module is DES3 else data.draw(st.binary(min_size=8 if module is DES else 16,
                                                                         max_size=8 if module is DES else 16))
    iv = data.draw(st.binary(min_size=8, max_size=8))
    nonce = data.draw(st.binary(max_size=4))   # a counter of 4 bytes or more: no call here wraps it
    # long enough, at times, for the batches and the calls that give up the interpreter's lock
    size = data.draw(st.sampled_from([0, 1, 7, 8, 9, 61, 200, 9000 + 3]))
    message = os.urandom(size)
    cuts = data.draw(st.lists(st.integers(0, 3000), max_size=4))
    peer = peer_new(key, **PEER_MODES[name](module, iv, nonce))
    ours = dict(PEER_MODES[name](module, iv, nonce))
    want = peer.encrypt(message)
    assert in_pieces(module.new(key, **ours).encrypt, message, cuts) == want
    if name == "OPENPGP":
        ours["iv"] = want[:10]
        want = want[10:]
    assert in_pieces(module.new(key, **ours).decrypt, want, cuts) == message


@pytest.mark.parametrize("module, algorithm, key_len, modes", [
    (IDEA, "IDEA", 16, ["OFB", "CFB64"]),
    (DES3, "TripleDES", 16, ["OFB", "CFB64", "CFB8"]),
    (CAST, "CAST5", 16, ["OFB", "CFB64"]),
], ids=["IDEA", "DES3", "CAST"])
@settings(max_examples=10, deadline=None)
@given(data=st.data())
def test_modes_match_cryptography(module, algorithm, key_len, modes, data):
    pytest.importorskip("cryptography.hazmat.decrepit.ciphers")
    from cryptography.hazmat.decrepit.ciphers import algorithms
    from cryptography.hazmat.decrepit.ciphers import modes as peer_modes
    from cryptography.hazmat.primitives.ciphers import Cipher

    key = data.draw(st.binary(min_size=key_len, max_size=key_len))
    iv = data.draw(st.binary(min_size=8, max_size=8))
    name = data.draw(st.sampled_from(modes))
    message = os.urandom(data.draw(st.sampled_from([0, 5, 8, 100, 9000 + 5])))
    cuts = data.draw(st.lists(st.integers(0, 3000), max_size=4))
    peer_key = key + key[:8] if algorithm == "TripleDES" else key   # two-key triple DES as three keys
    peer_mode = {"OFB": peer_modes.OFB, "CFB64": peer_modes.CFB, "CFB8": peer_modes.CFB8}[name](iv)
    encryptor = Cipher(getattr(algorithms, algorithm)(peer_key), peer_mode).encryptor()
    want = encryptor.update(message) + encryptor.finalize()
    args = MODES[name](module, iv, b"", 0)
    assert in_pieces(module.new(key, **args).encrypt, message, cuts) == want
    assert in_pieces(module.new(key, **args).decrypt, want, cuts) == message


def openssl(*args, data):
    if not shutil.which("openssl"):
        pytest.skip("no openssl command")
    legacy = ["-provider", "legacy", "-provider", "default"]
    version = subprocess.run(["openssl", "version"], capture_output=True, text=True).stdout
    cmd = ["openssl", "enc", *args, "-nopad"] + (legacy if version.startswith("OpenSSL 3") else [])
    proc = subprocess.run(cmd, input=data, capture_output=True, timeout=60)
    if proc.returncode != 0:
        pytest.skip(f"openssl cannot run {args[0]}: {proc.stderr.decode(errors='replace').strip()}")
    return proc.stdout


@pytest.mark.parametrize("module, cipher, key_len", [(DES, "-des-cfb1", 8), (DES3, "-des-ede3-cfb1", 16)],
                         ids=["DES", "DES3"])
def test_cfb1_matches_openssl(module, cipher, key_len):
    key, iv = os.urandom(key_len), os.urandom(8)
    message = os.urandom(1000 + 3)
    peer_key = key + key[:8] if module is DES3 else key
    want = openssl(cipher, "-K", peer_key.hex(), "-iv", iv.hex(), data=message)
    assert openssl(cipher, "-d", "-K", peer_key.hex(), "-iv", iv.hex(), data=want) == message
    assert in_pieces(module.new(key, module.MODE_CFB, iv, segment_size=1).encrypt, message, [1, 2, 300, 5]) == want
    assert in_pieces(module.new(key, module.MODE_CFB, iv, segment_size=1).decrypt, want, [7, 64, 1]) == message


@pytest.mark.parametrize("row", read_vectors("tdes-modes-mmt2.txt"), ids=lambda r: r[0])
def test_tdes_known_answers(row):
    name, key, iv, plain, cipher = row
    key, iv, plain, cipher = map(hexbytes, (key, iv, plain, cipher))
    args = MODES[name](DES3, iv, b"", 0)
    assert DES3.new(key, **args).encrypt(plain) == cipher
    assert DES3.new(key, **args).decrypt(cipher) == plain


# ---- CTR's counter ----

def test_ctr_counter_wraps_within_its_bytes():
    key = os.urandom(16)
    E = Blowfish.new(key, Blowfish.MODE_ECB).encrypt
    # just below wrapping: the counter's last value, then its first, the nonce untouched
    for nonce, init in [(b"", (1 << 64) - 1), (b"\xab" * 6, 0xFFFF), (b"\x01" * 7, 0xFF)]:
        c = Blowfish.new(key, Blowfish.MODE_CTR, nonce=nonce, initial_value=init)
        counters = nonce + (init).to_bytes(8 - len(nonce), "big") + nonce + bytes(8 - len(nonce))
        assert c.encrypt(bytes(16)) == E(counters)
        assert c.nonce == nonce


@pytest.mark.parametrize("init", [0, 200, 255])
def test_ctr_refuses_a_call_that_would_repeat_the_keystream(init):
    key = os.urandom(8)
    start = dict(nonce=b"\x07" * 7, initial_value=init)   # a one-byte counter: 256 blocks
    whole = DES.new(key, DES.MODE_CTR, **start).encrypt(bytes(256 * 8))
    c = DES.new(key, DES.MODE_CTR, **start)
    assert c.encrypt(bytes(100 * 8 + 3)) == whole[:803]
    for n in (256 * 8, 156 * 8 - 3 + 1):   # too long, by many blocks and by one byte
        with pytest.raises(ocelot_crypto.MessageTooLongError, match="wrapped around") as caught:
            c.encrypt(bytes(n))
        assert isinstance(caught.value, ValueError) and isinstance(caught.value, OverflowError)
    # the refused calls used nothing: the rest of the counter's blocks are the same bytes
    assert c.decrypt(bytes(156 * 8 - 3)) == whole[803:]
    with pytest.raises(OverflowError):
        c.encrypt(b"x")
    assert c.encrypt(b"") == b""
    with pytest.raises(ocelot_crypto.MessageTooLongError):
        c.decrypt(b"x")


# ---- arguments ----

KEY = bytes(range(1, 9))


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(mode=5, IV=bytes(7)), ValueError, "Incorrect IV length"),
    (dict(mode=5, IV=bytes(8), iv=bytes(8)), TypeError, "not both"),
    (dict(mode=5, IV=bytes(8), segment_size=8), TypeError, "segment_size"),
    (dict(mode=2, IV=bytes(8), nonce=b""), TypeError, "nonce"),
    (dict(mode=3, IV=bytes(8), segment_size=16), ValueError, "segment_size"),
    (dict(mode=3, IV=bytes(8), segment_size=0), ValueError, "segment_size"),
    (dict(mode=3, IV=bytes(7), segment_size=8), TypeError, "init vector"),
    (dict(mode=6), TypeError, "nonce"),
    (dict(mode=6, nonce=bytes(8)), ValueError, "Nonce is too long"),
    (dict(mode=6, nonce=b"", IV=bytes(8)), TypeError, "IV"),
    (dict(mode=6, nonce="abc"), TypeError, "bytes-like"),
    (dict(mode=6, nonce=bytes(4), initial_value=1 << 32), ValueError, "too large"),
    (dict(mode=6, nonce=bytes(4), initial_value=-1), ValueError, "non-negative"),
    (dict(mode=6, nonce=bytes(4), initial_value=b"12"), ValueError, "expected 4"),
    (dict(mode=6, nonce=bytes(4), initial_value=1.5), TypeError, "bytes-like"),
    (dict(mode=7, IV=bytes(9)), ValueError, "8 or 10"),
    (dict(mode=4, IV=bytes(8)), ValueError, "unsupported mode"),
    (dict(mode=8, IV=bytes(8)), ValueError, "unsupported mode"),
])
def test_mode_arguments_are_refused_as_pycryptodome_refuses_them(kwargs, error, message):
    with pytest.raises(error, match=message):
        DES.new(KEY, **kwargs)


@pytest.mark.parametrize("module, key_len, extra", CIPHERS, ids=IDS)
def test_new_modes_keep_each_ciphers_key_rule(module, key_len, extra):
    for args in (dict(mode=5, IV=bytes(8)), dict(mode=6, nonce=b""), dict(mode=7, IV=bytes(8))):
        with pytest.raises(ValueError, match="empty key"):
            module.new(b"", **args, **extra)
        if module in (DES, DES3, IDEA):
            with pytest.raises(ValueError, match="need .* byte key"):
                module.new(bytes(key_len - 1), **args, **extra)


@pytest.mark.parametrize("module", (Blowfish, CAST, DES, DES3, DESX, IDEA, RC2, RC5), ids=lambda m: m.__name__)
def test_a_block_cipher_module_exports_its_constructor_sizes_and_every_mode(module):
    """What `from module import *` hands over, as a caller of the usual Python cipher library
    expects: the constructor, the sizes and every mode number, and none of the module's
    own helpers; and its help names every mode."""
    names = {}
    exec(f"from {module.__name__} import *", names)
    names.pop("__builtins__")
    modes = {"MODE_ECB": 1, "MODE_CBC": 2, "MODE_CFB": 3, "MODE_OFB": 5, "MODE_CTR": 6, "MODE_OPENPGP": 7}
    assert set(names) == {"new", "block_size", "key_size", *modes}
    assert {name: names[name] for name in modes} == modes
    assert names["block_size"] == 8
    assert all(name in module.__doc__ for name in modes)


def test_mode_attributes_and_defaults():
    assert [m.MODE_OFB for m in (Blowfish, CAST, DES, DES3, IDEA, RC2, RC5)] == [5] * 7
    assert (DES.MODE_CTR, DES.MODE_OPENPGP) == (6, 7)
    iv = bytes(range(8))
    # CFB's segment is 64 bits unless asked for: today's CFB
    assert DES.new(KEY, DES.MODE_CFB, iv).encrypt(b"abc") == DES.new(KEY, DES.MODE_CFB, iv=iv, segment_size=64).encrypt(b"abc")
    ofb = DES.new(KEY, DES.MODE_OFB, iv=iv)
    assert (ofb.mode, ofb.iv, ofb.IV) == (5, iv, iv)
    # no IV: a random one, as pycryptodome makes
    assert DES.new(KEY, DES.MODE_OFB).IV != DES.new(KEY, DES.MODE_OFB).IV
    ctr = DES.new(KEY, DES.MODE_CTR, nonce=b"\x01\x02", initial_value=b"\x00" * 6)
    assert (ctr.mode, ctr.nonce) == (6, b"\x01\x02")
    assert not hasattr(ctr, "iv") and not hasattr(ofb, "nonce")
    # OpenPGP: the prefix once, at the front of the first ciphertext; iv is the IV either way
    enc = DES.new(KEY, DES.MODE_OPENPGP, iv=iv)
    first, second = enc.encrypt(b"abc"), enc.encrypt(b"defgh")
    assert len(first) == 13 and len(second) == 5 and enc.iv == iv
    dec = DES.new(KEY, DES.MODE_OPENPGP, first[:10])
    assert dec.decrypt(first[10:] + second) == b"abcdefgh" and dec.IV == iv


# ---- the flat module ----

@pytest.mark.parametrize("mode", [4, 5, 6, 7])
def test_flat_module_refuses_the_new_modes(mode):
    for new in (Ocelot.new_DESCipher, Ocelot.new_BlowfishCipher):
        key = bytes(8)
        with pytest.raises(ValueError, match="^unsupported mode$"):
            new(key, mode, bytes(8))
    # no segment: CFB's fourth argument does not exist
    with pytest.raises(TypeError):
        Ocelot.new_DESCipher(bytes(8), Ocelot.CFB, bytes(8), 8)
    assert not {"OFB", "CTR", "OPENPGP", "MessageTooLongError"} & set(dir(Ocelot))
