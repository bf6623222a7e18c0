"""Every command reads a password from every source the same way: enc's -pass,
pkcs8's and pkcs12's -passin and pgp's -pass, from pass:, env:, file:, fd: and
stdin, given well, missing or empty, each run beside the real openssl given
the same source where openssl has the command. Then -passin and -passout
naming one source, a password line and the input sharing standard input, and
enc's -kfile, against openssl too."""

import os
import subprocess
import sys

import pytest

from keyfiles import LEGACY, OPENSSL, keys, needs_openssl, openssl, pem_blocks  # noqa: F401
from ocelot_crypto import openpgp

pytestmark = [needs_openssl, pytest.mark.timeout(120)]

PASSWORD = b"pw-line"
PLAIN = b"what the password guards\n" * 40
VARIABLE = "OCELOT_TEST_SOURCE_PW"
ABSENT = "OCELOT_TEST_SOURCE_ABSENT"
# A descriptor the commands are started without: subprocess closes every one above 2 it is not told to keep.
CLOSED_FD = 97
# A fixed salt: a file made with it decrypts the same way each run, so that
# the empty password fails every time, not all but once in 256 runs.
ENC_OPTIONS = ["-des-ede-cbc", "-S", "0102030405060708", "-md", "sha256", "-pbkdf2", "-iter", "7"]

# For each command: the option, our arguments and openssl's (None where
# openssl has no such command) less the password, and what its wrong-password
# line says.
COMMANDS = {
    "enc": ("-pass", ["enc", "-d", *ENC_OPTIONS, "-in", "data"], ["enc", "-d", *LEGACY, *ENC_OPTIONS, "-in", "data"],
            "enc: bad decrypt: wrong password"),
    "pkcs8": ("-passin", ["pkcs8", "-in", "data"], ["pkcs8", "-in", "data"], "wrong password or corrupt data"),
    "pkcs12": ("-passin", ["pkcs12", "-in", "data", "-nodes"], ["pkcs12", *LEGACY, "-in", "data", "-nodes"],
               "MAC verification failed"),
    "pgp": ("-pass", ["pgp", "-d", "-in", "data"], None, "passphrase"),
}


def _pipe(contents):
    """The read end of a pipe holding contents, its write end closed."""
    read_end, write_end = os.pipe()
    os.write(write_end, contents)
    os.close(write_end)
    return read_end


@pytest.fixture(scope="module")
def made(keys, tmp_path_factory):
    """Each command's input, made by openssl from the password read from a
    source of its own (and pgp's by ocelot_crypto.openpgp), and what each
    command writes for it."""
    directory = tmp_path_factory.mktemp("sources")
    (directory / "pw").write_bytes(PASSWORD + b"\n")
    (directory / "plain").write_bytes(PLAIN)
    enc = directory / "enc"
    openssl("enc", "-e", *LEGACY, *ENC_OPTIONS, "-pass", f"file:{directory / 'pw'}", "-in", str(directory / "plain"),
            "-out", str(enc))
    p8 = directory / "pkcs8"
    fd = _pipe(PASSWORD + b"\n")
    try:
        subprocess.run([OPENSSL, "pkcs8", "-topk8", "-v2", "des-ede3-cbc", "-in", keys.rsa,
                        "-passout", f"fd:{fd}", "-out", str(p8)], pass_fds=(fd,), check=True, capture_output=True,
                       timeout=60)
    finally:
        os.close(fd)
    p12 = directory / "pkcs12"
    subprocess.run([OPENSSL, "pkcs12", "-export", *LEGACY, "-legacy", "-in", keys.cert, "-inkey", keys.rsa,
                    "-passout", f"env:{VARIABLE}", "-out", str(p12)], check=True, capture_output=True, timeout=60,
                   env={**os.environ, VARIABLE: PASSWORD.decode()})
    pgp = directory / "pgp"
    pgp.write_bytes(openpgp.encrypt(PLAIN, PASSWORD, "3DES", s2k_count=1024))
    printed = b"".join(pem_blocks(openssl("pkcs12", *LEGACY, "-in", str(p12), "-nodes", "-passin",
                                          f"pass:{PASSWORD.decode()}").stdout))
    return {"enc": (enc, PLAIN), "pkcs8": (p8, keys.pkcs8["rsa"]), "pkcs12": (p12, printed), "pgp": (pgp, PLAIN)}


def _close_stdin():
    os.close(0)


class Run:
    """One command line's source and surroundings: the source text, the
    environment, standard input (None: closed), the descriptor to hand on."""

    def __init__(self, source, env=None, stdin=b"", fd=None):
        self.source, self.env, self.stdin, self.fd = source, env or {}, stdin, fd

    def __call__(self, argv, cwd):
        try:
            return subprocess.run(argv, cwd=cwd, input=self.stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  preexec_fn=_close_stdin if self.stdin is None else None,
                                  pass_fds=() if self.fd is None else (self.fd,), timeout=60,
                                  env={**os.environ, **self.env})
        finally:
            if self.fd is not None:   # a pipe is read once: each run has one of its own
                os.close(self.fd)


# Each source kind given well, missing and empty: how to arrange it, and the
# reason our line gives after "COMMAND: OPTION SOURCE: " (None where the
# password is read: the job succeeds with the right one and fails as a wrong
# password with the empty one).
def arrange(kind, case, tmp_path):
    line = PASSWORD + b"\nnot this line\n"
    if kind == "pass":
        return Run("pass:" + (PASSWORD.decode() if case == "good" else "")), None
    if kind == "env":
        if case == "missing":
            return Run(f"env:{ABSENT}"), "no such variable"
        return Run(f"env:{VARIABLE}", env={VARIABLE: PASSWORD.decode() if case == "good" else ""}), None
    if kind == "file":
        if case == "missing":
            return Run("file:absent"), "No such file or directory"
        (tmp_path / "pwfile").write_bytes(line if case == "good" else b"")
        return Run("file:pwfile"), None if case == "good" else "nothing to read"
    if kind == "fd":
        if case == "missing":
            return Run(f"fd:{CLOSED_FD}"), "Bad file descriptor"
        fd = _pipe(line if case == "good" else b"")
        return Run(f"fd:{fd}", fd=fd), None if case == "good" else "nothing to read"
    if case == "missing":
        return Run("stdin", stdin=None), "standard input is closed"
    return Run("stdin", stdin=line if case == "good" else b""), None if case == "good" else "nothing to read"


KINDS = ["pass", "env", "file", "fd", "stdin"]
CELLS = [(command, kind, case) for command in COMMANDS for kind in KINDS for case in ("good", "missing", "empty")
         if (kind, case) != ("pass", "missing")]


def _one_line(proc):
    lines = proc.stderr.decode(errors="replace").splitlines(keepends=True)
    assert proc.returncode == 1 and len(lines) == 1, proc.stderr
    assert lines[0].startswith("ocelot_crypto: ") and lines[0].endswith("\n") and "Traceback" not in lines[0]
    return lines[0][len("ocelot_crypto: "):-1]


@pytest.mark.parametrize("command, kind, case", CELLS, ids=["-".join(cell) for cell in CELLS])
def test_each_command_reads_each_source_alike(made, tmp_path, command, kind, case):
    option, args, theirs, wrong = COMMANDS[command]
    data, expected = made[command]
    os.symlink(data, tmp_path / "data")
    run, reason = arrange(kind, case, tmp_path)
    proc = run([sys.executable, "-m", "ocelot_crypto", *args, option, run.source, "-out", "out"], tmp_path)
    out = tmp_path / "out"
    if case == "good":
        assert proc.returncode == 0 and proc.stderr == b"", proc.stderr
        assert out.read_bytes() == expected
    else:
        said = _one_line(proc)
        if reason is None:   # the empty password, read and found wrong
            assert wrong in said, said
        else:
            assert said == f"{command}: {option} {run.source}: {reason}"
        assert not out.exists()
    assert sorted(os.listdir(tmp_path)) == sorted(["data", *(["out"] if case == "good" else []),
                                                   *(["pwfile"] if kind == "file" and case != "missing" else [])])
    if theirs is None:
        return
    run, _ = arrange(kind, case, tmp_path)
    peer = run([OPENSSL, *theirs, option, run.source], tmp_path)
    assert (peer.returncode == 0) == (case == "good"), peer.stderr
    if case == "good":
        assert (pem_blocks(peer.stdout) if command == "pkcs12" else peer.stdout) == \
            (pem_blocks(expected) if command == "pkcs12" else expected)


# -passin and -passout naming one source: the second takes the next line, so
# a source of one line is refused; two texts naming one file are two sources.
PAIRS = [
    ("file:pw2", "file:pw2", b"two", None),
    ("file:pw2", "file:pw2", b"one", "-passout file:pw2: nothing to read after the line -passin took"),
    ("file:pw2", "file:./pw2", b"one", None),
    ("fd", "fd", b"two", None),
    ("fd", "fd", b"one", "-passout fd:{fd}: nothing to read after the line -passin took"),
    ("stdin", "stdin", b"two", None),
    ("stdin", "stdin", b"one", "-passout stdin: nothing to read after the line -passin took"),
    (f"pass:{PASSWORD.decode()}", f"env:{ABSENT}", b"one", f"-passout env:{ABSENT}: no such variable"),
]
# pkcs12 reads the two through the same code as pkcs8: a case of each kind suffices there.
PAIR_RUNS = [("pkcs8", *pair) for pair in PAIRS] + [("pkcs12", *PAIRS[i]) for i in (1, 3, 7)]


@pytest.mark.parametrize("command, passin, passout, lines, reason", PAIR_RUNS, ids=range(len(PAIR_RUNS)))
def test_passin_and_passout_share_a_source_as_in_openssl(made, tmp_path, command, passin, passout, lines, reason):
    option, args, theirs, _ = COMMANDS[command]
    data, expected = made[command]
    os.symlink(data, tmp_path / "data")
    contents = PASSWORD + b"\n" + (b"other\n" if lines == b"two" else b"")
    (tmp_path / "pw2").write_bytes(contents)

    def run(argv):
        fd = _pipe(contents) if passin == "fd" else None
        sources = [f"fd:{fd}" if s == "fd" else s for s in (passin, passout)]
        stdin = contents if "stdin" in sources else b""
        proc = Run(None, stdin=stdin, fd=fd)([*argv, "-passin", sources[0], "-passout", sources[1]], tmp_path)
        return proc, fd

    proc, fd = run([sys.executable, "-m", "ocelot_crypto", *args, "-out", "out"])
    if reason is None:
        assert proc.returncode == 0 and (tmp_path / "out").read_bytes() == expected, proc.stderr
    else:
        assert _one_line(proc) == f"{command}: {reason.format(fd=fd)}"
        assert not (tmp_path / "out").exists()
    peer, _ = run([OPENSSL, *theirs])
    assert (peer.returncode == 0) == (reason is None), peer.stderr


@pytest.mark.parametrize("command", list(COMMANDS))
def test_the_password_line_and_the_input_share_standard_input(made, tmp_path, command):
    # After the line, the rest of standard input is the input, as openssl reads it.
    option, args, theirs, _ = COMMANDS[command]
    data, expected = made[command]
    stdin = PASSWORD + b"\n" + data.read_bytes()
    without_in = [a for i, a in enumerate(args) if a != "-in" and args[i - 1] != "-in"]
    proc = Run("stdin", stdin=stdin)([sys.executable, "-m", "ocelot_crypto", *without_in, option, "stdin"], tmp_path)
    assert proc.returncode == 0 and proc.stdout == expected, proc.stderr
    if theirs is not None:
        without_in = [a for i, a in enumerate(theirs) if a != "-in" and theirs[i - 1] != "-in"]
        peer = Run("stdin", stdin=stdin)([OPENSSL, *without_in, option, "stdin"], tmp_path)
        assert peer.returncode == 0, peer.stderr
        assert (pem_blocks(peer.stdout) if command == "pkcs12" else peer.stdout) == \
            (pem_blocks(expected) if command == "pkcs12" else expected)


# enc -kfile: the first line, less the carriage returns and newlines at its
# end; openssl refuses an empty one (and also, being one character short in
# its count, a password of one character, which is left out here).
KFILES = [
    (PASSWORD + b"\n", None),
    (PASSWORD + b"\r\n", None),
    (PASSWORD, None),
    (PASSWORD + b"\r\r\n\nsecond\n", None),
    (b"", "nothing to read"),
    (b"\n", "the password is empty"),
    (b"\r\n", "the password is empty"),
]


@pytest.mark.parametrize("contents, reason", KFILES, ids=range(len(KFILES)))
def test_enc_kfile_reads_as_openssl_reads_it(made, tmp_path, contents, reason):
    _, args, theirs, _ = COMMANDS["enc"]
    os.symlink(made["enc"][0], tmp_path / "data")
    (tmp_path / "kfile").write_bytes(contents)
    proc = Run(None)([sys.executable, "-m", "ocelot_crypto", *args, "-kfile", "kfile"], tmp_path)
    if reason is None:
        assert proc.returncode == 0 and proc.stdout == PLAIN, proc.stderr
    else:
        assert _one_line(proc) == f"enc: -kfile kfile: {reason}"
    peer = Run(None)([OPENSSL, *theirs, "-kfile", "kfile"], tmp_path)
    assert (peer.returncode == 0) == (reason is None), peer.stderr
    if reason is None:
        assert peer.stdout == PLAIN


@pytest.mark.parametrize("command", list(COMMANDS))
def test_a_carriage_return_before_the_newline_stays_in_the_password(made, tmp_path, command):
    # openssl's reader ends the line at its newline alone: a file written with
    # CRLF line ends holds a password with a carriage return at its end, so
    # the file's password is not the one the input was made with.
    option, args, theirs, wrong = COMMANDS[command]
    os.symlink(made[command][0], tmp_path / "data")
    (tmp_path / "pwfile").write_bytes(PASSWORD + b"\r\n")
    proc = Run("file:pwfile")([sys.executable, "-m", "ocelot_crypto", *args, option, "file:pwfile"], tmp_path)
    assert wrong in _one_line(proc)
    if theirs is not None:
        peer = Run(None)([OPENSSL, *theirs, option, "file:pwfile"], tmp_path)
        assert peer.returncode != 0, peer.stdout


# Sources no command takes: the line names the option and what it takes,
# and shows a source that may be a password typed wrong only where it is a
# descriptor's number.
MALFORMED = [
    ("fd:99999999999999999999", "{option} fd:99999999999999999999: not a descriptor number"),
    ("fd:\u0663", "{option} fd:\u0663: not a descriptor number"),
    ("hunter2", "{option} takes pass:TEXT, env:VAR, file:PATH, fd:N or stdin"),
]


@pytest.mark.parametrize("source, said", MALFORMED, ids=range(len(MALFORMED)))
@pytest.mark.parametrize("command", list(COMMANDS))
def test_a_source_no_command_takes_is_refused_alike(made, tmp_path, command, source, said):
    option, args, _, _ = COMMANDS[command]
    os.symlink(made[command][0], tmp_path / "data")
    proc = Run(None)([sys.executable, "-m", "ocelot_crypto", *args, option, source, "-out", "out"], tmp_path)
    assert _one_line(proc) == f"{command}: {said.format(option=option)}"
    assert sorted(os.listdir(tmp_path)) == ["data"]
