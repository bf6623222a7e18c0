"""python -m ocelot_crypto: dgst and enc against the real openssl command, in both directions,
and against the flat module for what this openssl does not have."""
import fcntl
import os
import pty
import random
import shutil
import struct
import subprocess
import sys
import termios

import pytest

import Ocelot
from conftest import hexbytes, read_vectors
from ocelot_crypto.padding import pad

OPENSSL = shutil.which("openssl")


def openssl_version():
    """(major, minor) of the openssl command here, or None."""
    if not OPENSSL:
        return None
    words = subprocess.run([OPENSSL, "version"], capture_output=True, text=True, timeout=60).stdout.split()
    numbers = words[1].split(".") if len(words) > 1 and words[0] == "OpenSSL" else []
    return (int(numbers[0]), int(numbers[1])) if len(numbers) >= 2 and numbers[0].isdigit() else None


# OpenSSL 3 keeps the old ciphers in its legacy provider; 1.1.1 has them built
# in, and no -provider option.
OPENSSL_VERSION = openssl_version()
LEGACY = ["-provider", "legacy", "-provider", "default"] if OPENSSL_VERSION and OPENSSL_VERSION >= (3, 0) else []
KEY16 = "00112233445566778899aabbccddeeff"
IV = "0102030405060708"
# Our name, the flat class, openssl's name for the same thing (None where there is none).
CIPHERS = [
    ("bf", "BlowfishCipher", 16, "bf"), ("cast5", "CASTCipher", 16, "cast5"), ("des", "DESCipher", 8, "des"),
    ("idea", "IDEACipher", 16, "idea"), ("rc5", "RC5Cipher", 16, "rc5"), ("rc2-1024", "RC2Cipher", 16, None),
]
SUFFIX = {"ecb": 1, "cbc": 2, "cfb": 3}
NAMES = [(f"{p}-{m}", cls, n, o and f"{o}-{m}", SUFFIX[m]) for p, cls, n, o in CIPHERS for m in SUFFIX]
NAMES += [("des-ede", "DES3Cipher", 16, "des-ede", 1), ("des-ede-cbc", "DES3Cipher", 16, "des-ede-cbc", 2),
          ("des-ede-cfb", "DES3Cipher", 16, "des-ede-cfb", 3), ("rc4", "RC4Cipher", 16, "rc4", 0)]


def cli(*args, input=b"", cwd=None):
    return subprocess.run([sys.executable, "-m", "ocelot_crypto", *args], input=input, capture_output=True,
                          timeout=120, cwd=cwd)


def ok(proc):
    assert proc.returncode == 0, proc.stderr.decode()
    return proc.stdout


def openssl(*args, input=b""):
    return ok(subprocess.run([OPENSSL, *args], input=input, capture_output=True, timeout=120))


def openssl_has(name):
    if not OPENSSL:
        return False
    probe = subprocess.run([OPENSSL, "enc", "-e", "-" + name, *LEGACY, "-K", KEY16, "-iv", IV, "-nopad"],
                           input=b"", capture_output=True, timeout=60)
    return probe.returncode == 0


WITH_OPENSSL = [n for n in NAMES if n[3] and openssl_has(n[3])]
WITHOUT_OPENSSL = [n for n in NAMES if n not in WITH_OPENSSL]


def key_iv(name, key_len):
    key = ["-K", KEY16[: 2 * key_len]]
    return key + (["-iv", IV] if not name.endswith("ecb") and name not in ("rc4", "des-ede") else [])


def sizes(seed):
    r = random.Random(seed)
    return [0, 1, 8, 15, r.randrange(16, 100), r.randrange(1000, 70000)]


def test_openssl_coverage_is_what_this_machine_has():
    if not OPENSSL:
        pytest.skip("no openssl command")
    assert [n[0] for n in WITH_OPENSSL if n[0].startswith("bf")] == ["bf-ecb", "bf-cbc", "bf-cfb"]


def cli_round_trips(name, key_len):
    """(plaintext, key and IV options, ciphertext) from enc -e at each size
    checked, once enc -d has given the plaintext back."""
    keying = key_iv(name, key_len)
    for size in sizes(name):
        plain = random.Random(size).randbytes(size)
        ours = ok(cli("enc", "-e", "-" + name, *keying, input=plain))
        assert ok(cli("enc", "-d", "-" + name, *keying, input=ours)) == plain
        yield plain, keying, ours


@pytest.mark.parametrize("name, cls, key_len, theirs, mode", WITH_OPENSSL, ids=[n[0] for n in WITH_OPENSSL])
def test_enc_with_key_matches_openssl_both_ways(name, cls, key_len, theirs, mode):
    for plain, keying, ours in cli_round_trips(name, key_len):
        assert ours == openssl("enc", "-e", "-" + theirs, *LEGACY, *keying, input=plain)
        assert openssl("enc", "-d", "-" + theirs, *LEGACY, *keying, input=ours) == plain


@pytest.mark.parametrize("md", ["md5", "sha1", "sha256"])
@pytest.mark.parametrize("extra", [[], ["-nosalt"], ["-pbkdf2"], ["-iter", "1000"]], ids=["salt", "nosalt", "pbkdf2", "iter"])
def test_password_files_both_ways(md, extra):
    if not openssl_has("bf-cbc"):
        pytest.skip("this openssl has no Blowfish")
    plain = random.Random(md).randbytes(1000 + len(extra))
    password = ["-pass", "pass:old secret", "-md", md, *extra]
    theirs = openssl("enc", "-e", "-bf-cbc", *LEGACY, *password, input=plain)
    assert theirs.startswith(b"Salted__") != ("-nosalt" in extra)
    assert ok(cli("enc", "-d", "-bf-cbc", *password, input=theirs)) == plain
    ours = ok(cli("enc", "-e", "-bf-cbc", *password, input=plain))
    assert openssl("enc", "-d", "-bf-cbc", *LEGACY, *password, input=ours) == plain
    if "-nosalt" in extra:   # nothing random: the very same bytes
        assert ours == theirs
    else:                    # a fresh salt each time
        assert ours[:16] != theirs[:16] and ours.startswith(b"Salted__")


@pytest.mark.parametrize("name", ["des-ede-cfb", "rc4", "cast5-ecb"])
def test_password_files_for_other_ciphers(name):
    if not openssl_has(name):
        pytest.skip(f"this openssl has no {name}")
    plain = random.Random(name).randbytes(777)
    theirs = openssl("enc", "-e", "-" + name, *LEGACY, "-k", "pw", "-md", "md5", input=plain)
    assert ok(cli("enc", "-d", "-" + name, "-k", "pw", "-md", "md5", input=theirs)) == plain
    ours = ok(cli("enc", "-e", "-" + name, "-k", "pw", "-md", "md5", input=plain))
    assert openssl("enc", "-d", "-" + name, *LEGACY, "-k", "pw", "-md", "md5", input=ours) == plain


def flat_encrypt(cls, key, mode, plain):
    if cls == "RC4Cipher":
        handle = Ocelot.new_RC4Cipher(key, 1)
    elif cls == "RC5Cipher":
        handle = Ocelot.new_RC5Cipher(key, mode, hexbytes(IV), 12)
    else:
        handle = getattr(Ocelot, "new_" + cls)(key, mode, hexbytes(IV))
    try:
        return getattr(Ocelot, cls + "_encrypt")(handle, pad(plain, 8) if mode in (1, 2) else plain)
    finally:
        Ocelot.delete_StreamCipher(handle)


@pytest.mark.parametrize("name, cls, key_len, theirs, mode", WITHOUT_OPENSSL, ids=[n[0] for n in WITHOUT_OPENSSL])
def test_enc_without_openssl_matches_the_flat_module(name, cls, key_len, theirs, mode):
    for plain, _, ours in cli_round_trips(name, key_len):
        assert ours == flat_encrypt(cls, hexbytes(KEY16[: 2 * key_len]), mode, plain)


@pytest.mark.parametrize("name, file, columns", [
    ("idea-ecb", "idea-ecb.txt", (0, 1, 2)),
    ("rc5-ecb", "rc5-ecb.txt", (1, 2, 3)),
])   # the RC2-1024 vectors have no 16-byte key, the only length -K takes; the objects' tests read them
def test_enc_published_vectors(name, file, columns):
    rows = [r for r in read_vectors(file) if len(r[columns[0]]) == 32 and (name != "rc5-ecb" or r[0] == "12")]
    assert rows
    for row in rows[:4]:
        key, plain, cipher = (row[c] for c in columns)
        assert ok(cli("enc", "-e", "-" + name, "-K", key, "-nopad", input=hexbytes(plain))).hex() == cipher


def test_rc5_rounds():
    plain = bytes(range(32))
    for rounds in (8, 16):
        ours = ok(cli("enc", "-e", "-rc5-ecb", "-K", KEY16, "-rounds", str(rounds), "-nopad", input=plain))
        handle = Ocelot.new_RC5Cipher(hexbytes(KEY16), 1, b"", rounds)
        try:
            assert ours == Ocelot.RC5Cipher_encrypt(handle, plain)
        finally:
            Ocelot.delete_StreamCipher(handle)


def test_files_in_and_out(tmp_path):
    plain = os.urandom(3 << 20)
    (tmp_path / "p").write_bytes(plain)
    ok(cli("enc", "-e", "-idea-cbc", "-k", "pw", "-in", "p", "-out", "c", cwd=tmp_path))
    ok(cli("enc", "-d", "-idea-cbc", "-k", "pw", "-in", "c", "-out", "back", cwd=tmp_path))
    assert (tmp_path / "back").read_bytes() == plain
    assert sorted(os.listdir(tmp_path)) == ["back", "c", "p"]


@pytest.mark.parametrize("args, input, message", [
    (["-e", "-bf-cbc", "-K", "0011", "-iv", IV], b"x", "exactly 16 bytes"),
    (["-e", "-bf-cbc", "-K", KEY16 + "00", "-iv", IV], b"x", "exactly 16 bytes"),
    (["-e", "-des-cbc", "-K", KEY16, "-iv", IV], b"x", "exactly 8 bytes"),
    (["-e", "-bf-cbc", "-K", KEY16, "-iv", "0102"], b"x", "an IV of exactly 8 bytes"),
    (["-e", "-bf-cbc", "-K", KEY16], b"x", "needs -iv"),
    (["-e", "-bf-cbc", "-K", KEY16[:-1], "-iv", IV], b"x", "bad hex"),
    (["-e", "-bf-cbc", "-K", "zz" + KEY16[2:], "-iv", IV], b"x", "bad hex"),
    (["-d", "-bf-cbc", "-K", KEY16, "-iv", IV], bytes(16), "bad decrypt"),
    (["-d", "-bf-cbc", "-K", KEY16, "-iv", IV], bytes(13), "not a whole number of 8-byte blocks"),
    (["-d", "-bf-cbc", "-k", "pw"], b"NotSalted_______xxxxxxxx", "bad magic number"),
    (["-e", "-bf-ecb", "-K", KEY16, "-nopad"], b"123", "not a whole number of 8-byte blocks"),
    (["-e", "-bf-cbc", "-K", KEY16, "-iv", IV, "-in", "missing"], b"", "missing: No such file"),
    (["-e", "-aes-128-cbc", "-K", KEY16], b"", "unknown cipher -aes-128-cbc"),
    (["-e", "-bf-cbc"], b"", "give -K HEX"),
    (["-e", "-rc5-cbc", "-K", KEY16, "-iv", IV, "-rounds", "10"], b"", "rounds must be 8, 12 or 16"),
])
def test_enc_errors_leave_no_output(tmp_path, args, input, message):
    proc = cli("enc", *args, "-out", "out", input=input, cwd=tmp_path)
    assert proc.returncode == 1
    assert message in proc.stderr.decode()
    assert "Traceback" not in proc.stderr.decode()
    assert os.listdir(tmp_path) == []


DGST = [("md5", "MD5"), ("sha1", "SHA1"), ("ripemd160", "RIPEMD-160")]


def as_openssl_3_prints(output, label):
    """openssl dgst's lines as OpenSSL 3 prints them, which the command line
    follows: 1.1.1 names standard input "(stdin)" with no digest before it,
    and RIPEMD-160 as "RIPEMD160"."""
    if LEGACY:
        return output
    lines = []
    for line in output.decode().splitlines(keepends=True):
        if line.startswith("(stdin)= "):
            line = label + line
        elif line.startswith("RIPEMD160("):
            line = "RIPEMD-160(" + line[len("RIPEMD160("):]
        lines.append(line)
    return "".join(lines).encode()


@pytest.mark.skipif(not OPENSSL, reason="no openssl command")
@pytest.mark.parametrize("name, label", DGST)
def test_dgst_matches_openssl(tmp_path, name, label):
    files = []
    for i, size in enumerate(sizes(name)):
        (tmp_path / f"f{i}").write_bytes(random.Random(i).randbytes(size))
        files.append(f"f{i}")
    ours = ok(cli("dgst", "-" + name, *files, cwd=tmp_path))
    theirs = subprocess.run([OPENSSL, "dgst", "-" + name, *files], capture_output=True, cwd=tmp_path, timeout=120)
    assert ours == as_openssl_3_prints(theirs.stdout, label)
    assert ours.decode().splitlines()[0].startswith(f"{label}(f0)= ")
    data = b"from a pipe" * 999
    assert ok(cli("dgst", "-" + name, input=data)) == as_openssl_3_prints(openssl("dgst", "-" + name, input=data),
                                                                           label)


def test_dgst_md2_and_the_flat_module():
    data = os.urandom(5000)
    h = Ocelot.new_MD2Hash(data)
    try:
        want = Ocelot.MD2Hash_hexdigest(h).decode()
    finally:
        Ocelot.delete_Hash(h)
    assert ok(cli("dgst", "-md2", input=data)).decode() == f"MD2(stdin)= {want}\n"


@pytest.mark.parametrize("name", ["md2", "md5", "sha1", "ripemd160"])
def test_dgst_save_and_resume(tmp_path, name):
    data = os.urandom(200_001)
    (tmp_path / "a").write_bytes(data[:77_777])
    (tmp_path / "b").write_bytes(data[77_777:])
    (tmp_path / "whole").write_bytes(data)
    ok(cli("dgst", "-" + name, "--save-state", "s", "a", cwd=tmp_path))
    resumed = ok(cli("dgst", "-" + name, "--resume", "s", "b", cwd=tmp_path)).decode()
    whole = ok(cli("dgst", "-" + name, "whole", cwd=tmp_path)).decode()
    assert resumed.split("= ")[1] == whole.split("= ")[1]


@pytest.mark.parametrize("args, message", [
    (["-md5", "nonexistent"], "nonexistent: No such file"),
    (["-md5", "--resume", "nonexistent"], "nonexistent: No such file"),
    (["-sha257"], "unknown option -sha257"),
    ([], "choose a digest"),
])
def test_dgst_errors(tmp_path, args, message):
    proc = cli("dgst", *args, cwd=tmp_path)
    assert proc.returncode == 1 and message in proc.stderr.decode()


def test_dgst_refuses_a_state_of_another_digest(tmp_path):
    ok(cli("dgst", "-md5", "--save-state", "s", input=b"abc", cwd=tmp_path))
    proc = cli("dgst", "-sha1", "--resume", "s", input=b"", cwd=tmp_path)
    assert proc.returncode == 1 and "not a saved sha1 state" in proc.stderr.decode()


def _run_with_terminal_stderr(args, cwd):
    controller, terminal = pty.openpty()
    # A terminal of 24 rows and 80 columns, as a user's would be (a new pty has 0 by 0).
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    proc = subprocess.Popen([sys.executable, "-m", "ocelot_crypto", *args], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=terminal, cwd=cwd)
    os.close(terminal)
    shown = b""
    while True:
        try:
            piece = os.read(controller, 4096)
        except OSError:   # the child closed its side
            break
        if not piece:
            break
        shown += piece
    os.close(controller)
    assert proc.wait(timeout=120) == 0
    return shown.decode(errors="replace")


def test_progress_only_on_a_terminal_and_for_large_inputs(tmp_path):
    (tmp_path / "big").write_bytes(bytes(17 << 20))
    (tmp_path / "small").write_bytes(bytes(1000))
    args = ["enc", "-e", "-bf-cbc", "-K", KEY16, "-iv", IV, "-out", "o", "-in"]
    shown = _run_with_terminal_stderr(args + ["big"], tmp_path)
    assert "bf-cbc" in shown and "%" in shown
    assert _run_with_terminal_stderr(args + ["small"], tmp_path) == ""
    piped = cli(*args, "big", cwd=tmp_path)
    assert piped.returncode == 0 and piped.stderr == b""


def test_plain_progress_line_without_tqdm(monkeypatch):
    import io

    import builtins

    from ocelot_crypto import _progress

    class Terminal(io.StringIO):
        def isatty(self):
            return True

    real_import = builtins.__import__

    def no_tqdm(name, *args, **kwargs):
        if name == "tqdm":
            raise ImportError(name)
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", no_tqdm)
    screen = Terminal()
    bar = _progress.progress(_progress.PROGRESS_MIN_BYTES, "file", screen)
    bar.update(_progress.PROGRESS_MIN_BYTES // 2)
    bar.update(_progress.PROGRESS_MIN_BYTES // 2)
    bar.close()
    assert "file:  50%" in screen.getvalue() and "file: 100% of 16.0 MiB" in screen.getvalue()
    assert isinstance(_progress.progress(_progress.PROGRESS_MIN_BYTES - 1, "file", screen), _progress._Silent)


def test_dgst_goes_on_past_a_missing_file(tmp_path):
    (tmp_path / "there").write_bytes(b"abc")
    proc = cli("dgst", "-md5", "missing", "there", cwd=tmp_path)
    assert proc.returncode == 1 and "missing: No such file" in proc.stderr.decode()
    assert proc.stdout == b"MD5(there)= 900150983cd24fb0d6963f7d28e17f72\n"


def test_a_closed_pipe_ends_quietly(tmp_path):
    (tmp_path / "big").write_bytes(bytes(5 << 20))
    proc = subprocess.run(f"{sys.executable} -m ocelot_crypto enc -e -rc4 -K {KEY16} -in big | head -c 10 > /dev/null",
                          shell=True, capture_output=True, timeout=120, cwd=tmp_path)
    assert proc.stderr == b""


@pytest.mark.parametrize("size", [0, 47, 48, 49, 3000])
def test_base64_files_both_ways(size):
    if not openssl_has("bf-cbc"):
        pytest.skip("this openssl has no Blowfish")
    plain = random.Random(size).randbytes(size)
    keying = key_iv("bf-cbc", 16)
    ours = ok(cli("enc", "-e", "-bf-cbc", "-a", *keying, input=plain))
    assert ours == openssl("enc", "-e", "-bf-cbc", *LEGACY, "-a", *keying, input=plain)   # the same lines
    theirs = openssl("enc", "-e", "-bf-cbc", *LEGACY, "-base64", "-k", "pw", "-md", "md5", input=plain)
    assert ok(cli("enc", "-d", "-bf-cbc", "-base64", "-k", "pw", "-md", "md5", input=theirs)) == plain
    # line breaks and other white space are passed over
    assert ok(cli("enc", "-d", "-bf-cbc", "-a", *keying, input=ours.replace(b"\n", b"\r\n  "))) == plain


def test_bad_base64_is_refused(tmp_path):
    proc = cli("enc", "-d", "-bf-cbc", "-a", *key_iv("bf-cbc", 16), "-out", "o", input=b"not*base64!", cwd=tmp_path)
    assert proc.returncode == 1 and "bad base64" in proc.stderr.decode() and os.listdir(tmp_path) == []
