"""enc's cipher names, -S, -p and -P, -md, -pass stdin and -list against the real
openssl enc in both directions; the peers for the names openssl lacks; and the
one line that says why a decryption failed, with no output left behind."""
import os
import random
import re
import subprocess

import pytest

import Ocelot
from ocelot_crypto._enc import ALIASES, CIPHERS
from test_cli import IV, KEY16, LEGACY, OPENSSL, OPENSSL_VERSION, cli, ok, openssl, openssl_has
from test_cli_failures import assert_one_line

needs_openssl = pytest.mark.skipif(not OPENSSL, reason="no openssl command")

SALT = "0102030405060708"
PLAIN = random.Random(24).randbytes(1001)
PASSWORD = ["-pass", "pass:old secret"]


HEADER = b"Salted__" + bytes.fromhex(SALT)


def openssl_file(tmp_path, name, *args, header=False, plain=PLAIN):
    """What openssl enc -e makes of plain with a password and -S SALT
    (a random salt with -a, for a file that starts with its header in base64;
    none with -nosalt), written to tmp_path/name. With header, the Salted__
    header of SALT goes before it, as OpenSSL before 3.0 wrote it with -S,
    so that a file with a header is the same bytes on every run; without,
    there is none, as OpenSSL 3 writes it."""
    salt = [] if "-nosalt" in args or "-a" in args else ["-S", SALT]
    made = openssl("enc", "-e", *LEGACY, *PASSWORD, *salt, *args, input=plain)
    if salt and made.startswith(HEADER):   # OpenSSL before 3.0
        made = made[len(HEADER):]
    if header:
        made = HEADER + made
    (tmp_path / name).write_bytes(made)
    return made


# One name of each family and mode, bare names and other spellings among them.
NAMES = ["bf", "bf-ofb", "cast5-cfb", "des-cfb8", "des-ede3-cfb1", "des-ede", "des-ede-ofb", "des3", "desx",
         "rc2-40", "rc2-64-cbc", "rc2-ecb", "rc2-ofb", "rc4-40"]


@needs_openssl
@pytest.mark.parametrize("name", NAMES)
def test_a_name_gives_the_bytes_openssl_gives_both_ways(tmp_path, name):
    if not openssl_has(name):
        pytest.skip(f"this openssl has no {name}")
    # openssl's file and its -p lines: the key and IV of that name's lengths
    lines = openssl("enc", "-e", "-" + name, *LEGACY, *PASSWORD, "-p", "-out", str(tmp_path / "theirs"), input=PLAIN)
    theirs = (tmp_path / "theirs").read_bytes()
    assert ok(cli("enc", "-d", "-" + name, *PASSWORD, "-p", "-in", "theirs", cwd=tmp_path)) == lines + PLAIN
    salt = theirs[8:16].hex()
    assert ok(cli("enc", "-e", "-" + name, *PASSWORD, "-S", salt, input=PLAIN)) == theirs[16:]


@needs_openssl
def test_a_salt_given_with_S_makes_a_file_without_a_header_both_ways(tmp_path):
    theirs = openssl("enc", "-e", "-des-ede3-cbc", *LEGACY, *PASSWORD, "-S", SALT, input=PLAIN)
    if OPENSSL_VERSION >= (3, 0):
        assert len(theirs) == len(PLAIN) + 7   # the padded ciphertext alone
    else:   # before 3.0, -S still wrote the header
        assert theirs.startswith(HEADER)
        theirs = theirs[len(HEADER):]
    (tmp_path / "theirs").write_bytes(theirs)
    assert ok(cli("enc", "-d", "-des-ede3-cbc", *PASSWORD, "-S", SALT, "-in", "theirs", cwd=tmp_path)) == PLAIN
    ours = ok(cli("enc", "-e", "-des-ede3-cbc", *PASSWORD, "-S", SALT, input=PLAIN))
    assert ours == theirs
    if OPENSSL_VERSION >= (3, 0):   # before, -S wrote a header and decrypting with it read one
        assert openssl("enc", "-d", "-des-ede3-cbc", *PASSWORD, "-S", SALT, input=ours) == PLAIN
    # The header of this very salt before it: decrypted from the top, the
    # file would come out right but for its first block or two.
    (tmp_path / "headed").write_bytes(HEADER + theirs)
    proc = cli("enc", "-d", "-des-ede3-cbc", *PASSWORD, "-S", SALT, "-in", "headed", "-out", "o", cwd=tmp_path)
    assert_one_line(proc, "the input starts with a Salted__ header holding this salt: leave out -S")
    assert not (tmp_path / "o").exists()


@needs_openssl
@pytest.mark.parametrize("theirs_md, ours_md, extra", [
    ("sha512", "sha512", []),
    ("sha3-256", "SHA3_256", ["-pbkdf2", "-iter", "7"]),   # hashlib's spelling, in capitals
    ("blake2b512", "blake2b", []),
])
def test_md_takes_any_digest_hashlib_has(tmp_path, theirs_md, ours_md, extra):
    theirs = openssl_file(tmp_path, "theirs", "-bf-cbc", "-md", theirs_md, *extra)
    assert ok(cli("enc", "-e", "-bf-cbc", *PASSWORD, "-S", SALT, "-md", ours_md, *extra, input=PLAIN)) == theirs
    assert ok(cli("enc", "-d", "-bf-cbc", *PASSWORD, "-S", SALT, "-md", theirs_md, *extra, "-in", "theirs",
                  cwd=tmp_path)) == PLAIN


@needs_openssl
def test_pass_stdin_takes_the_first_line_and_leaves_the_rest_as_input(tmp_path):
    theirs = openssl_file(tmp_path, "theirs", "-des-ede-cbc")
    line = PASSWORD[1][len("pass:"):].encode() + b"\n"
    ours = ok(cli("enc", "-e", "-des-ede-cbc", "-pass", "stdin", "-S", SALT, input=line + PLAIN))
    assert ours == theirs
    (tmp_path / "ours").write_bytes(HEADER + ours)   # read as every openssl reads it, the salt from the header
    back = subprocess.run([OPENSSL, "enc", "-d", "-des-ede-cbc", "-pass", "stdin", "-in",
                           str(tmp_path / "ours")], input=line, capture_output=True, timeout=60)
    assert back.returncode == 0 and back.stdout == PLAIN
    # With -in, standard input is the password alone.
    assert ok(cli("enc", "-d", "-des-ede-cbc", "-pass", "stdin", "-S", SALT, "-in", "theirs", input=line,
                  cwd=tmp_path)) == PLAIN


@needs_openssl
@pytest.mark.parametrize("args", [
    ["-bf-cbc", *PASSWORD, "-S", SALT, "-P"],
    ["-des-ede3-cfb8", *PASSWORD, "-nosalt", "-md", "md5", "-P"],        # no salt line
    ["-rc4-40", *PASSWORD, "-S", SALT, "-pbkdf2", "-P"],                  # no IV line
    ["-rc2-ecb", "-k", "pw", "-S", SALT, "-P"],
    ["-des-cbc", "-K", KEY16[:16], "-iv", IV, "-nosalt", "-p"],           # the lines, then the ciphertext
    ["-cast5-ofb", *PASSWORD, "-iv", IV, "-S", SALT, "-p"],               # -iv's IV, not the derived one
], ids=["P", "P-nosalt", "P-stream", "P-ecb", "p-key", "p-iv"])
def test_p_and_P_print_what_openssl_prints(tmp_path, args):
    if not openssl_has(args[0][1:]):
        pytest.skip(f"this openssl has no {args[0]}")
    ours = cli("enc", "-e", *args, "-out", "-", input=PLAIN, cwd=tmp_path)
    theirs = openssl("enc", "-e", *LEGACY, *args, input=PLAIN)
    if OPENSSL_VERSION < (3, 0) and "-S" in args and theirs.startswith(HEADER):
        theirs = theirs[len(HEADER):]   # before 3.0, -S still wrote the header, ahead of the -p lines
    assert ok(ours) == theirs
    assert os.listdir(tmp_path) == []
    if "-P" in args:   # it stops there: no output file either
        assert ok(cli("enc", "-e", *args, "-out", "o", cwd=tmp_path)) == ours.stdout
        assert os.listdir(tmp_path) == []


def cells(listing):
    """The names of an enc -list, and the column each one starts at, line by line."""
    lines = listing.decode().split("\n")
    assert lines[0] == "Supported ciphers:"
    return [[(m.start(), m.group()) for m in re.finditer(r"-\S+", line)] for line in lines[1:]]


@needs_openssl
def test_list_names_every_cipher_as_openssl_lays_its_list_out():
    ours = cells(ok(cli("enc", "-list")))
    names = [name for line in ours for _, name in line]
    assert names == sorted("-" + n for n in [*CIPHERS, *ALIASES])
    theirs = cells(openssl("enc", "-list", *LEGACY))
    families = re.compile(r"-(bf|blowfish|cast|des|rc2|rc4|idea|rc5)")
    # every name of our families openssl lists but its key wrap, which is no mode of ours
    assert {n for line in theirs for _, n in line if families.match(n)} - set(names) <= {"-des3-wrap"}
    # three names a line at columns 0, 27 and 54, the last line maybe fewer, and a line's end after it
    for listing in (ours, theirs):
        assert listing[-1] == []
        rows = [line for line in listing if line]
        assert all([column for column, _ in line] == [0, 27, 54] for line in rows[:-1])
        assert [column for column, _ in rows[-1]] == [0, 27, 54][:len(rows[-1])]


@pytest.mark.parametrize("option, message", [
    ("-aes-128-cbc", "enc: unknown cipher -aes-128-cbc (python -m ocelot_crypto enc -list names them)"),
    ("-bf-cfb8", "enc: unknown cipher -bf-cfb8 (python -m ocelot_crypto enc -list names them)"),
    ("-frobnicate", "enc: unknown option -frobnicate (python -m ocelot_crypto enc -help lists them)"),
])
def test_an_unknown_cipher_is_named_as_one(tmp_path, option, message):
    assert_one_line(cli("enc", "-e", option, *PASSWORD, input=PLAIN, cwd=tmp_path), message)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("flag", ["-help", "--help"])
def test_help_exits_0_with_the_options_and_the_names(flag):
    text = ok(cli("enc", flag)).decode()
    assert "-S HEX" in text and "enc -list" in text
    assert all(f"-{name}" in text.split() for name in [*CIPHERS, *ALIASES])


# How openssl made the file (its options after the password, and whether the
# Salted__ header goes before what it made with -S), what we are given, and
# the line that says what the decryption needs.
HINTS = [
    (["-md", "md5"], True, [], "bad decrypt: the padding comes out right with -md md5 (the digest before OpenSSL "
                               "1.1.0): try that"),
    (["-pbkdf2"], True, [], "bad decrypt: the padding comes out right with -pbkdf2: try that"),
    (["-md", "md5"], True, ["-pbkdf2"], "with -md md5 (the digest before OpenSSL 1.1.0) and no -pbkdf2 or -iter"),
    (["-a"], False, [], "bad magic number: the input has no Salted__ header, but looks like base64 text: add -a"),
    (["-a", "-nosalt"], False, ["-nosalt"], "bytes over): the input looks like base64 text: add -a"),
    (["-nosalt"], False, [], "bad magic number: the input has no Salted__ header: a file made with -S SALT needs "
                             "the same -S here, one made with -nosalt needs -nosalt"),
    ([], True, ["-nosalt"], "bad decrypt: the input starts with a Salted__ header: leave out -nosalt"),
]


@needs_openssl
@pytest.mark.parametrize("made, header, given, message", HINTS,
                         ids=["md5", "pbkdf2", "md5-not-pbkdf2", "base64", "base64-nosalt", "nosalt", "header"])
def test_a_failed_decryption_says_what_it_likely_needs(tmp_path, made, header, given, message):
    if not openssl_has("bf-cbc"):
        pytest.skip("this openssl has no Blowfish")
    openssl_file(tmp_path, "in", "-bf-cbc", *made, header=header)
    proc = cli("enc", "-d", "-bf-cbc", *PASSWORD, *given, "-in", "in", "-out", "out", cwd=tmp_path)
    assert_one_line(proc, message)
    assert os.listdir(tmp_path) == ["in"]


# What is done to a good file, what we are given, and what the line says.
HOSTILE = [
    (lambda data: data[:-3], [], "not a whole number of 8-byte blocks (5 bytes over): cut short"),
    (lambda data: data[:12], [], "bad magic number: the input ends inside its Salted__ header, after 12 bytes"),
    (lambda data: data[:16], [], "bad decrypt: the input ends after its Salted__ header: cut short?"),
    (lambda data: data[:-1] + bytes([data[-1] ^ 1]), [], "bad decrypt: wrong password"),
    (lambda data: data, ["-pass", "pass:wrong"], "bad decrypt: wrong password, or the input is not padded"),
]


@needs_openssl
@pytest.mark.parametrize("change, given, message", HOSTILE, ids=["cut", "cut-header", "header-only", "flipped",
                                                                 "wrong-password"])
def test_a_damaged_file_fails_clearly_and_leaves_nothing(tmp_path, change, given, message):
    good = openssl_file(tmp_path, "good", "-des-ede3-cbc", header=True, plain=PLAIN[:100])
    (tmp_path / "in").write_bytes(change(good))
    proc = cli("enc", "-d", "-des-ede3-cbc", *PASSWORD, *given, "-in", "in", "-out", "out", cwd=tmp_path)
    assert_one_line(proc, message)
    assert sorted(os.listdir(tmp_path)) == ["good", "in"] and (tmp_path / "in").read_bytes() == change(good)


def rc5_ofb(key, plain):
    """OFB by its definition over the flat module's RC5 in ECB: the IV encrypted again and again, XORed in."""
    handle = Ocelot.new_RC5Cipher(key, 1, b"", 12)
    try:
        block, stream = bytes.fromhex(IV), b""
        while len(stream) < len(plain):
            block = Ocelot.RC5Cipher_encrypt(handle, block)
            stream += block
    finally:
        Ocelot.delete_StreamCipher(handle)
    return bytes(p ^ s for p, s in zip(plain, stream))


def idea_ofb(key, plain):
    pytest.importorskip("cryptography")
    from cryptography.hazmat.primitives.ciphers import Cipher
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import IDEA
        from cryptography.hazmat.decrepit.ciphers.modes import OFB
    except ImportError:   # before 43 they were with the others
        from cryptography.hazmat.primitives.ciphers.algorithms import IDEA
        from cryptography.hazmat.primitives.ciphers.modes import OFB
    try:
        encryptor = Cipher(IDEA(key), OFB(bytes.fromhex(IV))).encryptor()
    except Exception as e:   # a libcrypto built without IDEA
        pytest.skip(f"cryptography has no IDEA here: {e}")
    return encryptor.update(plain) + encryptor.finalize()


def rc2_1024_ofb(key, plain):
    ARC2 = pytest.importorskip("Crypto.Cipher.ARC2")
    return ARC2.new(key, ARC2.MODE_OFB, iv=bytes.fromhex(IV), effective_keylen=1024).encrypt(plain)


# The names openssl 3 lacks, against a peer or the mode's definition.
@pytest.mark.parametrize("name, peer", [
    ("idea-ofb", idea_ofb),
    ("rc2-1024-ofb", rc2_1024_ofb),
    ("rc5-ofb", rc5_ofb),
])
def test_names_openssl_lacks_match_their_peers(name, peer):
    ours = ok(cli("enc", "-e", "-" + name, "-K", KEY16, "-iv", IV, input=PLAIN))
    assert ours == peer(bytes.fromhex(KEY16), PLAIN)
