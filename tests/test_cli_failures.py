"""Every failure of the command line is one line on standard error and exit
status 1, never a traceback, and leaves no file behind: huge numbers, read
errors, directories, endless files, names and outputs that are not UTF-8 or
cannot be written."""
import os
import subprocess
import sys

import pytest

from test_cli import IV, KEY16, OPENSSL

ENC = ["enc", "-e", "-bf-cbc", "-k", "pw"]
RC5 = ["enc", "-e", "-rc5-cbc", "-K", KEY16, "-iv", IV]


def run(args, tmp_path, input=b"", stdout=subprocess.PIPE, env=None):
    return subprocess.run([sys.executable, "-m", "ocelot_crypto", *args], input=input, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=60, cwd=tmp_path, env=env)


def assert_one_line(proc, message, status=1):
    lines = proc.stderr.decode(errors="replace").splitlines(keepends=True)
    assert proc.returncode == status and len(lines) == 1, proc.stderr.decode(errors="replace")
    assert lines[0].startswith("ocelot_crypto: ") and lines[0].endswith("\n")
    assert message in lines[0]


@pytest.fixture
def endless(tmp_path):
    """A FIFO whose writer the test holds open, with 8 KiB of zero bytes in
    it and never an end: a reader that wants all of it waits forever."""
    os.mkfifo(tmp_path / "endless")
    fd = os.open(tmp_path / "endless", os.O_RDWR | os.O_NONBLOCK)
    os.write(fd, bytes(8192))
    yield "endless"
    os.close(fd)


# Arguments ("{dir}" is a directory and "{endless}" the endless FIFO, both
# made for the test), standard input, and what the one line says.
CASES = [
    (RC5 + ["-rounds", "99999999999"], b"x", "rounds must be 8, 12 or 16"),
    (RC5 + ["-rounds", "-" + "9" * 30], b"x", "rounds must be 8, 12 or 16"),
    (RC5 + ["-rounds", ""], b"x", "-rounds takes a whole number"),
    (ENC + ["-iter", "1" * 20], b"x", "-iter: the count must be from 1 to 2147483647"),
    (ENC + ["-iter", "9" * 5000], b"x", "-iter: the count must be from 1 to 2147483647"),
    (ENC + ["-iter", "2147483648"], b"x", "-iter: the count must be from 1 to 2147483647"),
    (ENC + ["-iter", "0"], b"x", "-iter: the count must be from 1 to 2147483647"),
    (ENC + ["-iter", "1_000"], b"x", "-iter takes a whole number"),
    (ENC + ["-iter", "\u0661\u0662"], b"x", "-iter takes a whole number"),
    (ENC + ["-in", "/proc/self/mem"], b"", "/proc/self/mem: Input/output error"),
    (["dgst", "-md5", "/proc/self/mem"], b"", "/proc/self/mem: Input/output error"),
    (ENC + ["-in", "{dir}"], b"", "Is a directory"),
    (ENC + ["-out", "{dir}"], b"x", "Is a directory"),
    (ENC + ["-out", "{dir}/"], b"x", "Is a directory"),
    (ENC + ["-out", "missing/out"], b"x", "missing/out: No such file or directory"),
    (ENC + ["-out", ""], b"x", "an empty output file name"),
    (["dgst", "-md5", "--save-state", "{dir}"], b"x", "Is a directory"),
    (["dgst", "-md5", "--resume", "{dir}"], b"x", "Is a directory"),
    (["dgst", "-md5", "--resume", "{endless}"], b"x", "not a saved md5 state"),
    (["enc", "-d", "-bf-cbc", "-k", "pw"], b"Salted__abc", "bad magic number"),
    (["enc", "-d", "-bf-cbc", "-k", "pw", "-a"], b"U2FsdGVkX1", "bad"),
    (["enc", "-d", "-bf-cbc", "-k", "pw", "-a"], b"U2Fsd*GVkX1", "bad base64"),
    (["enc", "-e", "-aes-128-cbc", "-K", KEY16], b"", "unknown cipher -aes-128-cbc"),
    (["dgst", "-sha257"], b"", "unknown option -sha257"),
    (["dgst"], b"", "choose a digest: -md2, -md5, -sha1, -ripemd160"),
    (ENC + ["-pass", "env:OCELOT_TEST_NO_SUCH_VARIABLE"], b"x", "no such variable"),
    (ENC[:-2] + ["-pass", "file:{dir}"], b"x", "Is a directory"),
    (ENC[:-2] + ["-pass", "file:/dev/null"], b"x", "enc: -pass file:/dev/null: nothing to read"),
    (["enc", "-e", "-bf-cbc", b"-K", b"\xff" * 32, "-iv", IV], b"x", "bad hex"),
    (["dgst", "-md5", b"missing-\xff\n"], b"", "missing-\\xff\\x0a: No such file or directory"),
    (["nocommand"], b"", "usage: python -m ocelot_crypto dgst|enc"),
]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("args, input, message", CASES, ids=range(len(CASES)))
def test_a_failure_is_one_line_and_leaves_no_file(tmp_path, endless, args, input, message):
    (tmp_path / "dir").mkdir()
    made = sorted(os.listdir(tmp_path))
    args = [a.replace("{dir}", "dir").replace("{endless}", endless) if isinstance(a, str) else a for a in args]
    proc = run(args, tmp_path, input)
    assert_one_line(proc, message, status=2 if args == ["nocommand"] else 1)
    assert sorted(os.listdir(tmp_path)) == made and os.listdir(tmp_path / "dir") == []


@pytest.mark.timeout(60)
@pytest.mark.parametrize("args", [
    ["enc", "-e", "-rc4", "-K", KEY16],
    ["enc", "-e", "-rc4", "-K", KEY16, "-a"],
    ["dgst", "-md5"],
    ["dgst", "-md5", "-help"],
], ids=["enc", "enc-a", "dgst", "help"])
def test_a_full_standard_output_is_one_line(tmp_path, args):
    with open("/dev/full", "wb") as full:
        proc = run(args, tmp_path, input=bytes(100_000), stdout=full)
    assert_one_line(proc, "stdout: No space left on device")


@pytest.mark.timeout(60)
@pytest.mark.parametrize("args, size", [
    (["enc", "-e", "-rc4", "-K", KEY16, "-out", "full"], 100_000),
    (["enc", "-e", "-rc4", "-K", KEY16, "-out", "full"], 12),        # all of it still in a buffer at the end
    (["dgst", "-sha1", "--save-state", "full"], 12),
], ids=["enc", "enc-small", "dgst-save-state"])
def test_a_full_output_file_is_one_line(tmp_path, args, size):
    os.symlink("/dev/full", tmp_path / "full")
    proc = run(args, tmp_path, input=bytes(size))
    assert_one_line(proc, "full: No space left on device")
    assert os.readlink(tmp_path / "full") == "/dev/full"


@pytest.mark.timeout(60)
def test_dgst_reports_each_unreadable_input_on_its_line(tmp_path):
    (tmp_path / "there").write_bytes(b"abc")
    (tmp_path / "dir").mkdir()
    proc = run(["dgst", "-md5", "missing", "dir", "there", "/proc/self/mem"], tmp_path)
    assert proc.returncode == 1 and proc.stdout == b"MD5(there)= 900150983cd24fb0d6963f7d28e17f72\n"
    assert proc.stderr.decode().splitlines() == [
        "ocelot_crypto: missing: No such file or directory", "ocelot_crypto: dir: Is a directory",
        "ocelot_crypto: /proc/self/mem: Input/output error"]


@pytest.mark.timeout(60)
@pytest.mark.skipif(not OPENSSL, reason="no openssl command")
@pytest.mark.parametrize("name", [b"\xff\xfe", "caf\u00e9".encode(), b"two words"], ids=["latin1", "utf8", "space"])
def test_dgst_prints_a_file_name_as_its_bytes(tmp_path, name):
    with open(os.path.join(os.fsencode(tmp_path), name), "wb") as f:
        f.write(b"abc")
    # Standard output's text layer as a UTF-8 locale sets it up, strict: not
    # the C locale's, which would let the name's bytes through by chance.
    ours = run(["dgst", "-md5", name], tmp_path, env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    assert ours.returncode == 0 and ours.stderr == b""
    theirs = subprocess.run([OPENSSL, "dgst", "-md5", name], capture_output=True, cwd=tmp_path, timeout=60)
    assert ours.stdout == theirs.stdout == b"MD5(" + name + b")= 900150983cd24fb0d6963f7d28e17f72\n"
