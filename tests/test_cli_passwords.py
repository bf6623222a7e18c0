"""Passwords are bytes, as openssl takes them: from the argument, the
environment or a file's first line, UTF-8 or not; each source gives the key the
real openssl command gives for the same bytes."""
import os
import subprocess
import sys

import pytest

from test_cli import LEGACY, OPENSSL

pytestmark = pytest.mark.skipif(not OPENSSL, reason="no openssl command")

# Two-key triple DES: a cipher openssl 3 has without its legacy provider.
CIPHER = "-des-ede-cbc"
PLAIN = bytes(range(256)) * 3

# How the password is given: the option's argument, and what the
# environment and the file "pw" hold for it.
SOURCES = {
    "pass-latin1": ([b"-pass", b"pass:\xe9t\xe9 \xff"], {}, None),
    "pass-utf8": ([b"-pass", "pass:\u00e9t\u00e9".encode()], {}, None),
    "pass-empty": ([b"-pass", b"pass:"], {}, None),
    "k-latin1": ([b"-k", b"\xff\xfe\xc3"], {}, None),
    "env-latin1": ([b"-pass", b"env:OCELOT_TEST_PW"], {b"OCELOT_TEST_PW": b"\xff\x80 x"}, None),
    "env-name-latin1": ([b"-pass", b"env:OCELOT_\xff"], {b"OCELOT_\xff": b"secret"}, None),
    "file-latin1": ([b"-pass", b"file:pw"], {}, b"\xe9t\xe9\nsecond line\n"),
    "file-crlf": ([b"-pass", b"file:pw"], {}, b"pw\r\nsecond line\n"),
    "file-no-newline": ([b"-pass", b"file:pw"], {}, b"last line"),
    "file-nul": ([b"-pass", b"file:pw"], {}, b"before\0after\n"),
    "file-long-line": ([b"-pass", b"file:pw"], {}, bytes(b for b in range(1, 256) if b != 10) * 8 + b"\n"),
    "file-blank-line": ([b"-pass", b"file:pw"], {}, b"\nsecond line\n"),
}


def run(command, args, tmp_path, env, input):
    return subprocess.run(command + args, input=input, capture_output=True, timeout=60, cwd=tmp_path,
                          env={**os.environb, **env})


def ours(args, tmp_path, env, input):
    return run([os.fsencode(sys.executable), b"-m", b"ocelot_crypto", b"enc"], args, tmp_path, env, input)


def theirs(args, tmp_path, env, input):
    return run([os.fsencode(OPENSSL), b"enc", *[os.fsencode(a) for a in LEGACY]], args, tmp_path, env, input)


def output(proc):
    assert proc.returncode == 0, proc.stderr.decode(errors="replace")
    return proc.stdout


@pytest.mark.timeout(120)
@pytest.mark.parametrize("md", ["md5", "sha256"])
@pytest.mark.parametrize("source", SOURCES)
def test_a_password_gives_the_key_openssl_gives(tmp_path, source, md):
    password, env, file = SOURCES[source]
    if file is not None:
        (tmp_path / "pw").write_bytes(file)
    unsalted = [b"-e", CIPHER.encode(), b"-md", md.encode(), b"-nosalt", *password]
    # Without a salt nothing is random: the same key and IV give the very same bytes.
    assert output(ours(unsalted, tmp_path, env, PLAIN)) == output(theirs(unsalted, tmp_path, env, PLAIN))
    salted = [CIPHER.encode(), b"-md", md.encode(), b"-pbkdf2", b"-iter", b"7", *password]
    made_by_openssl = output(theirs([b"-e", *salted], tmp_path, env, PLAIN))
    assert output(ours([b"-d", *salted], tmp_path, env, made_by_openssl)) == PLAIN
    made_here = output(ours([b"-e", *salted], tmp_path, env, PLAIN))
    assert output(theirs([b"-d", *salted], tmp_path, env, made_here)) == PLAIN


@pytest.mark.timeout(60)
def test_a_password_file_is_read_only_as_far_as_its_first_line(tmp_path):
    # An endless file (a FIFO whose writer never closes) gives its first
    # 1023 bytes, as openssl reads it; here zero bytes, so the empty password.
    os.mkfifo(tmp_path / "endless")
    fd = os.open(tmp_path / "endless", os.O_RDWR | os.O_NONBLOCK)
    try:
        os.write(fd, bytes(8192))
        unsalted = [b"-e", CIPHER.encode(), b"-nosalt"]
        from_file = output(ours(unsalted + [b"-pass", b"file:endless"], tmp_path, {}, PLAIN))
    finally:
        os.close(fd)
    assert from_file == output(ours(unsalted + [b"-pass", b"pass:"], tmp_path, {}, PLAIN))
