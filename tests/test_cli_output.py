"""Where the command line's output goes: into an existing device, FIFO or
symlink's target as openssl writes it; into an existing regular file in place,
so that it keeps its mode, owner and hard links; a new file with the umask's
mode. And what a signal in the middle of a job leaves: nothing."""
import glob
import os
import select
import signal
import stat
import subprocess
import sys
import tempfile
import time

import pytest

from test_cli import IV, KEY16, cli, ok

ENC = ["enc", "-e", "-bf-cbc", "-K", KEY16, "-iv", IV]
PLAIN = bytes(range(256)) * 4


@pytest.fixture(scope="module")
def cipher_text():
    return ok(cli(*ENC, input=PLAIN))


def temporaries(directory):
    return glob.glob(os.path.join(glob.escape(str(directory)), ".ocelot-*"))


def fifo_held_open(path):
    """A FIFO at path, opened for reading and writing: neither the child's open
    nor its writes of less than the pipe's buffer wait for the test."""
    os.mkfifo(path)
    return os.open(path, os.O_RDWR | os.O_NONBLOCK)


def drain(fd):
    data = b""
    while True:
        try:
            piece = os.read(fd, 1 << 16)
        except BlockingIOError:
            return data
        if not piece:
            return data
        data += piece


# Each target: a setup that makes it under tmp_path and gives the -out
# argument, and a check of what the run left. None of them replaces anything
# outside tmp_path, whichever code runs: a device is reached through a
# symlink or a node made here.

def _device_node(tmp_path):
    path = tmp_path / "null"
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))   # the null device's numbers on Linux
        os.close(os.open(path, os.O_WRONLY))
    except (PermissionError, OSError) as e:
        pytest.skip(f"cannot make and open a device node here: {e}")
    return "null"


def _check_device_node(tmp_path, proc, cipher_text):
    assert stat.S_ISCHR(os.lstat(tmp_path / "null").st_mode)


def _symlink_to_device(tmp_path):
    os.symlink(os.devnull, tmp_path / "null-link")
    return "null-link"


def _check_symlink_to_device(tmp_path, proc, cipher_text):
    assert os.readlink(tmp_path / "null-link") == os.devnull
    assert stat.S_ISCHR(os.stat(os.devnull).st_mode)


def _stdout_link(tmp_path):
    os.symlink("/dev/stdout", tmp_path / "out-link")
    return "out-link"


def _check_stdout_link(tmp_path, proc, cipher_text):
    assert proc.stdout == cipher_text
    assert os.readlink(tmp_path / "out-link") == "/dev/stdout"


def _dash(tmp_path):
    return "-"


def _check_dash(tmp_path, proc, cipher_text):
    assert proc.stdout == cipher_text


def _symlink_to_file(tmp_path):
    (tmp_path / "real").write_bytes(b"old contents")
    os.symlink("real", tmp_path / "link")
    return "link"


def _check_symlink_to_file(tmp_path, proc, cipher_text):
    assert os.readlink(tmp_path / "link") == "real"
    assert (tmp_path / "real").read_bytes() == cipher_text


def _dangling_symlink(tmp_path):
    (tmp_path / "sub").mkdir()
    os.symlink("sub/made", tmp_path / "link")
    return "link"


def _check_dangling_symlink(tmp_path, proc, cipher_text):
    assert os.readlink(tmp_path / "link") == "sub/made"
    assert (tmp_path / "sub" / "made").read_bytes() == cipher_text


def _private_file(tmp_path):
    (tmp_path / "secret").write_bytes(b"old contents")
    os.chmod(tmp_path / "secret", 0o600)
    return "secret"


def _check_private_file(tmp_path, proc, cipher_text):
    assert stat.S_IMODE(os.stat(tmp_path / "secret").st_mode) == 0o600
    assert (tmp_path / "secret").read_bytes() == cipher_text


def _hard_link(tmp_path):
    (tmp_path / "one").write_bytes(b"old contents")
    os.link(tmp_path / "one", tmp_path / "two")
    return "one"


def _check_hard_link(tmp_path, proc, cipher_text):
    one, two = os.stat(tmp_path / "one"), os.stat(tmp_path / "two")
    assert (one.st_ino, one.st_nlink) == (two.st_ino, 2)
    assert (tmp_path / "two").read_bytes() == cipher_text


def _owned_by_another(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("only root can give a file to another user")
    (tmp_path / "theirs").write_bytes(b"old contents")
    os.chmod(tmp_path / "theirs", 0o640)
    os.chown(tmp_path / "theirs", 65534, 65534)
    return "theirs"


def _check_owned_by_another(tmp_path, proc, cipher_text):
    st = os.stat(tmp_path / "theirs")
    assert (st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)) == (65534, 65534, 0o640)
    assert (tmp_path / "theirs").read_bytes() == cipher_text


TARGETS = {
    "device": (_device_node, _check_device_node),
    "symlink-to-device": (_symlink_to_device, _check_symlink_to_device),
    "dev-stdout": (_stdout_link, _check_stdout_link),
    "dash": (_dash, _check_dash),
    "symlink": (_symlink_to_file, _check_symlink_to_file),
    "dangling-symlink": (_dangling_symlink, _check_dangling_symlink),
    "mode-0600": (_private_file, _check_private_file),
    "hard-link": (_hard_link, _check_hard_link),
    "owner": (_owned_by_another, _check_owned_by_another),
}


@pytest.mark.timeout(60)
@pytest.mark.parametrize("kind", TARGETS)
def test_an_existing_output_is_written_into(tmp_path, kind, cipher_text):
    setup, check = TARGETS[kind]
    before = set(os.listdir(tmp_path))
    out = setup(tmp_path)
    made = set(os.listdir(tmp_path)) - before
    proc = cli(*ENC, "-out", out, input=PLAIN, cwd=tmp_path)
    assert proc.returncode == 0, proc.stderr.decode()
    check(tmp_path, proc, cipher_text)
    assert set(os.listdir(tmp_path)) == made | before
    assert not temporaries(tmp_path)


@pytest.mark.timeout(60)
def test_a_fifo_is_written_into(tmp_path, cipher_text):
    fd = fifo_held_open(tmp_path / "fifo")
    try:
        proc = cli(*ENC, "-out", "fifo", input=PLAIN, cwd=tmp_path)
        assert proc.returncode == 0, proc.stderr.decode()
        assert drain(fd) == cipher_text
    finally:
        os.close(fd)
    assert stat.S_ISFIFO(os.lstat(tmp_path / "fifo").st_mode)
    assert os.listdir(tmp_path) == ["fifo"]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("umask", [0o022, 0o077, 0o002, 0o027])
def test_a_new_file_has_the_umask_mode(tmp_path, umask):
    proc = subprocess.run(["sh", "-c", f"umask {umask:03o} && exec \"$0\" -m ocelot_crypto \"$@\"", sys.executable,
                           *ENC, "-out", "new"], input=PLAIN, capture_output=True, timeout=60, cwd=tmp_path)
    assert proc.returncode == 0, proc.stderr.decode()
    assert stat.S_IMODE(os.stat(tmp_path / "new").st_mode) == 0o666 & ~umask
    assert os.listdir(tmp_path) == ["new"]


@pytest.mark.timeout(60)
@pytest.mark.parametrize("kind", ["mode-0600", "hard-link", "symlink"])
def test_a_failed_job_leaves_an_existing_file_as_it_was(tmp_path, kind):
    setup, _ = TARGETS[kind]
    out = setup(tmp_path)
    before = {name: (tmp_path / name).read_bytes() for name in os.listdir(tmp_path)}
    proc = cli("enc", "-d", "-bf-cbc", "-K", KEY16, "-iv", IV, "-out", out, input=bytes(16), cwd=tmp_path)
    assert proc.returncode == 1 and b"bad decrypt" in proc.stderr
    assert {name: (tmp_path / name).read_bytes() for name in os.listdir(tmp_path)} == before


@pytest.mark.timeout(60)
def test_the_input_file_may_be_the_output(tmp_path, cipher_text):
    (tmp_path / "f").write_bytes(PLAIN)
    ok(cli(*ENC, "-in", "f", "-out", "f", cwd=tmp_path))
    assert (tmp_path / "f").read_bytes() == cipher_text
    ok(cli("enc", "-d", "-bf-cbc", "-K", KEY16, "-iv", IV, "-in", "f", "-out", "f", cwd=tmp_path))
    assert (tmp_path / "f").read_bytes() == PLAIN
    assert os.listdir(tmp_path) == ["f"]


@pytest.mark.timeout(60)
def test_a_directory_that_cannot_be_written_puts_the_temporary_file_in_the_temporary_directory(tmp_path,
                                                                                               monkeypatch):
    # As root every directory can be written, so the refusal is made here:
    # mkstemp fails beside the file as it would in a directory of another user.
    from ocelot_crypto import _files

    (tmp_path / "files").mkdir()
    (tmp_path / "scratch").mkdir()
    target = tmp_path / "files" / "existing"
    target.write_bytes(b"old contents")
    real_mkstemp = tempfile.mkstemp
    seen = []

    def mkstemp(prefix, dir):
        seen.append(dir)
        if os.path.samefile(dir, target.parent):
            raise PermissionError(13, "Permission denied")
        return real_mkstemp(prefix=prefix, dir=dir)

    monkeypatch.setattr(tempfile, "mkstemp", mkstemp)
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path / "scratch"))
    out = _files.Output(str(target))
    out.write(b"new contents")
    assert os.listdir(tmp_path / "scratch") != [] and target.read_bytes() == b"old contents"
    out.commit()
    assert target.read_bytes() == b"new contents"
    assert [os.path.basename(d) for d in seen] == ["files", "scratch"]
    assert os.listdir(tmp_path / "scratch") == [] and os.listdir(tmp_path / "files") == ["existing"]


# ---- signals ----------------------------------------------------------------

def _feed(fd, data, proc):
    """Writes data into the FIFO as the child reads it."""
    view = memoryview(data)
    deadline = time.monotonic() + 60
    while view:
        try:
            view = view[os.write(fd, view):]
        except BlockingIOError:
            select.select([], [fd], [], 0.05)
        if proc.poll() is not None:
            pytest.fail(f"the child ended early with {proc.returncode}: {proc.stderr.read().decode()}")
        if time.monotonic() > deadline:
            pytest.fail("the child did not read its input")


def _wait_for(condition, proc, what):
    deadline = time.monotonic() + 60
    while not condition():
        if proc.poll() is not None:
            pytest.fail(f"the child ended before {what}, with {proc.returncode}: {proc.stderr.read().decode()}")
        if time.monotonic() > deadline:
            pytest.fail(f"{what} not seen")
        time.sleep(0.01)


def _temporary_size(directory):
    names = temporaries(directory)
    try:
        return os.path.getsize(names[0]) if names else -1
    except FileNotFoundError:
        return -1


CHUNK = 1 << 20
# The command; what shows the child is in the middle of its job, once the
# first CHUNK and a half of its input are in the FIFO it reads; the output
# file it was writing.
JOBS = {
    "enc": (ENC + ["-in", "fifo", "-out", "out"], lambda d: _temporary_size(d) >= CHUNK, "out"),
    "enc-a": (ENC + ["-a", "-in", "fifo", "-out", "out"], lambda d: _temporary_size(d) >= CHUNK, "out"),
    "dgst-save-state": (["dgst", "-md5", "--save-state", "state", "fifo"], lambda d: _temporary_size(d) >= 0, "state"),
}


@pytest.mark.timeout(120)
@pytest.mark.parametrize("existing", [False, True], ids=["new-output", "existing-output"])
@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT], ids=lambda s: s.name)
@pytest.mark.parametrize("job", JOBS)
def test_a_signal_in_the_middle_of_a_job_leaves_no_file(tmp_path, job, signum, existing):
    args, in_the_middle, output = JOBS[job]
    if existing:
        (tmp_path / output).write_bytes(b"old contents")
    fd = fifo_held_open(tmp_path / "fifo")   # held open: the child never sees the input end
    # The signal's own default disposition in the child: a run started in the
    # background by a shell without job control inherits SIGINT ignored, and
    # an ignored signal stays ignored, as it should.
    proc = subprocess.Popen([sys.executable, "-m", "ocelot_crypto", *args], cwd=tmp_path,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=lambda: signal.signal(signum, signal.SIG_DFL))
    try:
        _feed(fd, bytes(CHUNK + CHUNK // 2), proc)
        _wait_for(lambda: in_the_middle(tmp_path), proc, "the job under way")
        proc.send_signal(signum)
        status = proc.wait(timeout=60)
        stderr = proc.stderr.read().decode()
    finally:
        proc.kill()
        proc.wait()
        proc.stderr.close()
        os.close(fd)
    assert status == 128 + signum, stderr
    assert stderr == f"ocelot_crypto: stopped by {signum.name}\n"
    assert sorted(os.listdir(tmp_path)) == sorted(["fifo"] + ([output] if existing else []))
    if existing:
        assert (tmp_path / output).read_bytes() == b"old contents"


@pytest.mark.timeout(120)
def test_an_ignored_sighup_stays_ignored(tmp_path, cipher_text):
    # nohup's way: a SIGHUP ignored at the start does not end the job.
    fd = fifo_held_open(tmp_path / "fifo")
    proc = subprocess.Popen([sys.executable, "-m", "ocelot_crypto", *ENC, "-in", "fifo", "-out", "out"],
                            cwd=tmp_path, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    try:
        _feed(fd, PLAIN, proc)
        _wait_for(lambda: temporaries(tmp_path), proc, "the temporary file")
        proc.send_signal(signal.SIGHUP)   # an ignored signal is dropped as it is sent
        os.close(fd)
        fd = None
        assert proc.wait(timeout=60) == 0
        assert proc.stderr.read() == b""
    finally:
        if fd is not None:
            os.close(fd)
        proc.kill()
        proc.wait()
        proc.stderr.close()
    assert (tmp_path / "out").read_bytes() == cipher_text
    assert sorted(os.listdir(tmp_path)) == ["fifo", "out"]
