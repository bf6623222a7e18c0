"""`pgp -d` and ocelot_crypto.openpgp against messages the real gpg makes at test
time: every cipher, S2K mode and digest, compression, armor, SED and SEIPD, an
SKESK with its own session key, RFC 1991's bare SED; and the failures of
damaged, cut, altered and wrongly keyed messages. `pgp -e`'s messages, which
gpg must decrypt."""
import os
import shutil
import subprocess
import sys

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from ocelot_crypto import openpgp

GPG = shutil.which("gpg")
pytestmark = pytest.mark.skipif(GPG is None, reason="gpg is not installed")
PASS = "correct horse"


@pytest.fixture(scope="module")
def home(tmp_path_factory):
    home = tmp_path_factory.mktemp("gnupg")
    home.chmod(0o700)
    yield home
    stop_agent(home)


def stop_agent(home):
    """gpg started an agent for this home; it would outlive the tests."""
    if shutil.which("gpgconf"):
        subprocess.run(["gpgconf", "--homedir", str(home), "--kill", "gpg-agent"], timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def plain(tmp_path_factory):
    # Text compresses, random bytes do not; enough of both for several partial body chunks.
    rnd = os.urandom(40000)
    data = b"".join(b"line %d of the plaintext\n" % i for i in range(3000)) + rnd + bytes(range(256))
    path = tmp_path_factory.mktemp("plain") / "plain.bin"
    path.write_bytes(data)
    return path


def gpg(home, *args, input=None, passphrase=PASS):
    proc = subprocess.run([GPG, "--homedir", str(home), "--batch", "--yes", "--quiet", "--pinentry-mode", "loopback",
                           "--passphrase", passphrase, *args],
                          input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    assert proc.returncode == 0, proc.stderr.decode(errors="replace")
    return proc.stdout


def pgp(args, cwd, input=b""):
    return subprocess.run([sys.executable, "-m", "ocelot_crypto", "pgp", *args], input=input,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, cwd=cwd)


# gpg's options for one message each. A low --s2k-count keeps iterated S2K
# quick; one case keeps gpg's own count (tens of millions of bytes hashed).
FAST = ["--s2k-count", "1024"]
CASES = {
    "idea-zip": ["--cipher-algo", "IDEA", "--compress-algo", "zip", *FAST],
    "3des-zlib": ["--cipher-algo", "3DES", "--compress-algo", "zlib", *FAST],
    "cast5-bzip2": ["--cipher-algo", "CAST5", "--compress-algo", "bzip2", *FAST],
    "blowfish-none": ["--cipher-algo", "BLOWFISH", "--compress-algo", "none", *FAST],
    "s2k0-md5": ["--cipher-algo", "CAST5", "--s2k-mode", "0", "--s2k-digest-algo", "MD5"],
    "s2k1-ripemd160": ["--cipher-algo", "IDEA", "--s2k-mode", "1", "--s2k-digest-algo", "RIPEMD160"],
    "s2k1-sha224": ["--cipher-algo", "3DES", "--s2k-mode", "1", "--s2k-digest-algo", "SHA224"],
    "s2k3-sha1-gpg-count": ["--cipher-algo", "BLOWFISH", "--s2k-mode", "3", "--s2k-digest-algo", "SHA1"],
    "s2k3-sha256": ["--cipher-algo", "CAST5", "--s2k-digest-algo", "SHA256", *FAST],
    "s2k3-sha384": ["--cipher-algo", "IDEA", "--s2k-digest-algo", "SHA384", *FAST],
    "s2k3-sha512-odd-count": ["--cipher-algo", "3DES", "--s2k-digest-algo", "SHA512", "--s2k-count", "5000"],
    "rfc2440-sed": ["--rfc2440", "--cipher-algo", "CAST5", *FAST],
    "rfc2440-sed-3des-none": ["--rfc2440", "--cipher-algo", "3DES", "--compress-algo", "none", *FAST],
    "rfc4880": ["--rfc4880", "--cipher-algo", "BLOWFISH", *FAST],
    "force-mdc": ["--force-mdc", "--cipher-algo", "IDEA", "--compress-algo", "bzip2", *FAST],
    "disable-mdc": ["--disable-mdc", "--cipher-algo", "CAST5", "--compress-algo", "zip", *FAST],
    "armor": ["--armor", "--cipher-algo", "CAST5", "--compress-algo", "zlib", *FAST],
    "armor-sed": ["--armor", "--rfc2440", "--cipher-algo", "BLOWFISH", "--compress-algo", "none", *FAST],
}


@pytest.mark.parametrize("name", CASES)
def test_gpg_messages(name, home, plain, tmp_path):
    # The library here, the command line in the tests below: a process per case would double the time.
    gpg(home, "--symmetric", *CASES[name], "-o", str(tmp_path / "m.gpg"), str(plain))
    message = (tmp_path / "m.gpg").read_bytes()
    assert openpgp.decrypt(message, PASS.encode()) == plain.read_bytes()
    # --rfc2440 is how gpg 2.2 still writes the old packet without an MDC (--disable-mdc writes a SEIPD).
    tags = [tag for tag, _ in openpgp._packets(openpgp._Source(openpgp.dearmor(message)))]
    assert tags == [3, 9 if "sed" in name else 18]


def test_streamed_gpg_message(home, plain, tmp_path):
    """gpg reading a pipe writes the literal packet in partial body lengths too; ours reads a pipe and writes stdout."""
    data = plain.read_bytes()
    message = gpg(home, "--symmetric", "--cipher-algo", "CAST5", "--compress-algo", "none", *FAST, input=data)
    (tmp_path / "m.gpg").write_bytes(message)
    proc = pgp(["-d", "-pass", "stdin", "-in", "m.gpg"], tmp_path, input=PASS.encode() + b"\n")
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout == data


def test_skesk_with_session_key(home, plain, tmp_path):
    """Encrypted to a key and a passphrase, the SKESK carries the session key encrypted with the passphrase's key."""
    gpg(home, "--quick-gen-key", "Test <test@example.org>", "future-default", "default", "never", passphrase="")
    gpg(home, "--symmetric", "--encrypt", "--recipient", "test@example.org", "--trust-model", "always",
        "--cipher-algo", "BLOWFISH", "--s2k-cipher-algo", "BLOWFISH", *FAST, "-o", str(tmp_path / "m.gpg"), str(plain))
    message = (tmp_path / "m.gpg").read_bytes()
    assert openpgp.decrypt(message, PASS.encode()) == plain.read_bytes()
    with pytest.raises(openpgp.OpenPGPError, match="bad passphrase"):
        openpgp.decrypt(message, b"wrong")


@pytest.mark.parametrize("inner, expected", [
    (4, None),                                                     # Blowfish: its key comes back
    (7, "unsupported cipher algorithm 7 (or a bad passphrase)"),   # AES-128: a number a wrong passphrase can give
    (200, "bad passphrase: the session key does not decrypt"),     # no cipher at all
])
def test_the_session_key_of_an_skesk(inner, expected):
    """An SKESK's encrypted session key names its cipher behind the passphrase's key, so a cipher
    we lack cannot be told from a wrong passphrase that happens to give its number."""
    from ocelot_crypto import Blowfish
    spec = bytes([0, 2])   # simple S2K, SHA-1
    key, _ = openpgp.s2k(spec, PASS.encode(), 16)
    session = bytes(range(16))
    esk = Blowfish.new(key, Blowfish.MODE_CFB, b"\0" * 8, segment_size=64).encrypt(bytes([inner]) + session)
    body = bytes([4, 4]) + spec + esk
    if expected is None:
        assert openpgp._skesk_keys(body, PASS.encode()) == (inner, session)
    else:
        with pytest.raises(openpgp.OpenPGPError) as raised:
            openpgp._skesk_keys(body, PASS.encode())
        assert str(raised.value) == expected


def test_rfc1991_message_without_skesk(home, plain):
    """RFC 1991: no SKESK, IDEA keyed with the passphrase's MD5. gpg 2.2 writes none, but its simple MD5
    S2K is that very key, so its RFC 2440 message less the SKESK is such a file."""
    message = gpg(home, "--symmetric", "--rfc2440", "--cipher-algo", "IDEA", "--s2k-mode", "0",
                  "--s2k-digest-algo", "MD5", input=plain.read_bytes())
    assert message[0] == 0x8C and message[1] == 4 and message[6] & 0x3F == 9   # old-format SKESK, then SED
    assert openpgp.decrypt(message[2 + message[1]:], PASS.encode()) == plain.read_bytes()


@pytest.mark.parametrize("algo, number", [("AES", 7), ("AES256", 9), ("TWOFISH", 10), ("CAMELLIA128", 11)])
def test_unsupported_cipher(algo, number, home, tmp_path):
    gpg(home, "--symmetric", "--cipher-algo", algo, *FAST, "-o", str(tmp_path / "m.gpg"), input=b"x")
    proc = pgp(["-d", "-pass", f"pass:{PASS}", "-in", "m.gpg", "-out", "m.out"], tmp_path)
    assert proc.returncode == 1 and proc.stderr == f"ocelot_crypto: pgp: unsupported cipher algorithm {number}\n".encode()
    assert not (tmp_path / "m.out").exists()


def test_compression_is_streamed(home):
    """A message that expands a thousandfold is handed on in bounded pieces, never held whole."""
    size = 32 << 20
    message = gpg(home, "--symmetric", "--cipher-algo", "CAST5", "--compress-algo", "zlib", *FAST, input=bytes(size))
    assert len(message) < size // 500
    pieces = []
    openpgp.decrypt_to(message, PASS.encode(), lambda piece: pieces.append((len(piece), piece.count(0))))
    assert sum(n for n, _ in pieces) == size and all(z == n for n, z in pieces)
    assert max(n for n, _ in pieces) <= openpgp.CHUNK


# ---- hostile inputs --------------------------------------------------------


@pytest.fixture(scope="module")
def messages(home, plain):
    """A SEIPD message with its MDC, an SED one and an armored one, all uncompressed."""
    data = plain.read_bytes()
    common = ["--symmetric", "--cipher-algo", "CAST5", "--compress-algo", "none", *FAST]
    return {"mdc": gpg(home, *common, input=data), "sed": gpg(home, *common, "--rfc2440", input=data),
            "armor": gpg(home, *common, "--armor", input=data)}


def _flip(data, at):
    return data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]


def _armor_crc_changed(text):
    lines = text.splitlines(keepends=True)
    i = next(i for i, line in enumerate(lines) if line.startswith(b"="))
    lines[i] = b"=" + (b"AAAA" if lines[i][1:5] != b"AAAA" else b"BBBB") + b"\n"
    return b"".join(lines)


# (which message, how it is spoilt, the passphrase, what the one line says)
HOSTILE = {
    "truncated": ("mdc", lambda m: m[:len(m) // 2], PASS, "past the end"),
    "truncated-in-header": ("mdc", lambda m: m[:3], PASS, "past the end"),
    "flipped-header": ("mdc", lambda m: _flip(m, 0), PASS, "an SKESK packet is longer than"),
    "flipped-ciphertext": ("mdc", lambda m: _flip(m, len(m) - 300), PASS, "MDC check failed"),
    "flipped-mdc": ("mdc", lambda m: _flip(m, len(m) - 1), PASS, "MDC check failed"),
    "wrong-passphrase": ("mdc", lambda m: m, "wrong horse", "bad passphrase"),
    "wrong-passphrase-sed": ("sed", lambda m: m, "wrong horse", "bad passphrase"),
    "length-past-end": ("mdc", lambda m: b"\xc3\xff\x7f\x00\x00\x00" + m, PASS, "past the end"),
    "not-a-packet": ("mdc", lambda m: b"\x00" + m, PASS, "not an OpenPGP packet"),
    "empty": ("mdc", lambda m: b"", PASS, "no encrypted data"),
    "armor-crc": ("armor", _armor_crc_changed, PASS, "checksum does not match"),
    "armor-no-end": ("armor", lambda m: m[:m.rindex(b"-----END")], PASS, "no END line"),
}


@pytest.mark.parametrize("name", HOSTILE)
def test_hostile_input(name, messages, tmp_path):
    which, spoil, passphrase, said = HOSTILE[name]
    spoilt = spoil(messages[which])
    (tmp_path / "m.gpg").write_bytes(spoilt)
    (tmp_path / "old.out").write_bytes(b"kept")
    # Into a new file, over an existing one, to standard output; every way for the MDC's failure.
    outs = [["-out", "new.out"], ["-out", "old.out"], []] if name == "flipped-ciphertext" else [["-out", "new.out"]]
    for out in outs:
        proc = pgp(["-d", "-pass", f"pass:{passphrase}", "-in", "m.gpg", *out], tmp_path)
        lines = proc.stderr.decode().splitlines()
        assert proc.returncode == 1 and len(lines) == 1 and lines[0].startswith("ocelot_crypto: pgp: "), proc.stderr
        assert said in lines[0] and proc.stdout == b""
    assert not (tmp_path / "new.out").exists() and (tmp_path / "old.out").read_bytes() == b"kept"
    assert (tmp_path / "m.gpg").read_bytes() == spoilt
    assert sorted(os.listdir(tmp_path)) == ["m.gpg", "old.out"]


@pytest.mark.parametrize("args, said", [
    (["-pass", "pass:x", "-in", "m.gpg"], "give -d to decrypt or -e to encrypt"),
    (["-d", "-in", "m.gpg"], "give -pass"),
    (["-d", "-e", "-pass", "pass:x"], "give -d or -e, not both"),
    (["-d", "-x", "-pass", "pass:x"], "unknown option -x"),
    (["-d", "-a", "-pass", "pass:x", "-in", "m.gpg"], "-a goes with -e only"),
    (["-e", "-cipher-algo", "AES", "-pass", "pass:x", "-in", "m.gpg"], "-cipher-algo takes IDEA, 3DES, CAST5, BLOWFISH"),
    (["-e", "-s2k-count", "1023", "-pass", "pass:x", "-in", "m.gpg"], "-s2k-count takes a whole number from 1024"),
    (["-d", "-pass", "env:OCELOT_NO_SUCH_VARIABLE", "-in", "m.gpg"], "no such variable"),
    (["-d", "-pass", "file:missing", "-in", "m.gpg"], "missing: No such file or directory"),
    (["-d", "-pass", "stdin"], "pgp: -pass stdin: nothing to read"),
    (["-d", "-pass", "pass:x", "-in", "missing"], "missing: No such file or directory"),
])
def test_command_line_refusals(args, said, tmp_path):
    (tmp_path / "m.gpg").write_bytes(b"\x8c")
    proc = pgp(args, tmp_path)
    assert proc.returncode == 1 and proc.stderr.count(b"\n") == 1 and said in proc.stderr.decode(), proc.stderr


def test_passphrase_sources(messages, plain, tmp_path):
    (tmp_path / "m.gpg").write_bytes(messages["armor"])
    (tmp_path / "pw").write_bytes(PASS.encode() + b"\nsecond line\n")
    env = dict(os.environ, OCELOT_PGP_PASS=PASS)
    for source in ("file:pw", "env:OCELOT_PGP_PASS"):
        proc = subprocess.run([sys.executable, "-m", "ocelot_crypto", "pgp", "-d", "-pass", source, "-in", "m.gpg"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, cwd=tmp_path, env=env)
        assert proc.returncode == 0 and proc.stdout == plain.read_bytes(), proc.stderr


# ---- encryption --------------------------------------------------------------


@pytest.mark.parametrize("args", [
    ["-cipher-algo", "IDEA", "-s2k-count", "1024"],
    ["-cipher-algo", "3des", "-s2k-count", "100000"],
    ["-cipher-algo", "CAST5", "-s2k-count", "1024", "-a"],
    ["-cipher-algo", "BLOWFISH", "-s2k-count", "1024"],
    [],   # 3DES and the largest count
], ids=["idea", "3des", "cast5-armor", "blowfish", "defaults"])
def test_gpg_decrypts_ours(args, home, plain, tmp_path):
    proc = pgp(["-e", "-pass", f"pass:{PASS}", *args, "-in", str(plain), "-out", "m.gpg"], tmp_path)
    assert proc.returncode == 0, proc.stderr
    message = (tmp_path / "m.gpg").read_bytes()
    assert message.startswith(b"-----BEGIN PGP MESSAGE-----\n") == ("-a" in args)
    assert gpg(home, "--decrypt", str(tmp_path / "m.gpg")) == plain.read_bytes()
    listed = subprocess.run([GPG, "--homedir", str(home), "--batch", "--pinentry-mode", "loopback", "--passphrase",
                             PASS, "--list-packets", str(tmp_path / "m.gpg")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60).stdout.decode()
    assert "mdc_method: 2" in listed and f'name="{plain.name}"' in listed


def test_gpg_reads_partial_lengths(home, monkeypatch):
    """A body past four bytes' length goes in partial lengths: shown with the limit lowered to 1 KiB."""
    monkeypatch.setattr(openpgp, "_DEFINITE_LIMIT", 1024)
    monkeypatch.setattr(openpgp, "_PARTIAL_POWER", 9)
    data = os.urandom(5000)
    message = openpgp.encrypt(data, PASS.encode(), "BLOWFISH", s2k_count=1024)
    assert message[15] == 0xD2 and message[16] == 224 + 9   # after the SKESK: SEIPD in 512-byte parts
    assert gpg(home, "--decrypt", input=message) == data
    assert openpgp.decrypt(message, PASS.encode()) == data


@settings(max_examples=40, deadline=None)
@given(st.binary(max_size=9000), st.sampled_from(sorted(openpgp.CIPHER_NAMES)), st.integers(1024, 65011712),
       st.booleans())
def test_encrypt_round_trip(data, cipher, count, armored):
    message = openpgp.encrypt(data, b"pw", cipher, armored=armored, s2k_count=min(count, 20000))
    assert openpgp.decrypt(message, b"pw") == data
    # The count byte says the smallest count at least the one asked for.
    c = openpgp._count_byte(count)
    assert (16 + (c & 15)) << ((c >> 4) + 6) >= count
    assert c == 0 or (16 + ((c - 1) & 15)) << (((c - 1) >> 4) + 6) < count
