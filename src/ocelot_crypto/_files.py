"""Input and output for the command line: reads and writes whose failures are
one line, output files that appear only when the whole job succeeded, and the
signals that end a job without leaving a temporary file behind."""

import errno
import os
import select
import signal
import stat
import sys
import tempfile

from ocelot_crypto._progress import progress

CHUNK = 1 << 20
TEMP_PREFIX = ".ocelot-"


class CommandError(Exception):
    """A failure the command line reports in one line, exiting with status 1."""


class OutputError(CommandError):
    """Standard output cannot be written: no later input can be reported either."""


class Stopped(BaseException):
    """SIGINT, SIGTERM or SIGHUP arrived: the job ends, its temporary files are
    removed, and the exit status is 128 + the signal's number."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum

    def __str__(self):
        return f"stopped by {signal.Signals(self.signum).name}"


# Control characters in a message (a file name may hold a newline) are shown
# escaped, so that every report is exactly one line.
_ESCAPES = {c: f"\\x{c:02x}" for c in [*range(32), 127] if c != 9}


def report(error):
    if sys.stderr is None:   # started with descriptor 2 closed: print() would write to stdout
        return
    text = str(error)
    try:   # bytes of a name that are not UTF-8, which arrive as lone surrogates, shown as \xNN
        text = text.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")
    except UnicodeEncodeError:
        text = text.encode("utf-8", "backslashreplace").decode("utf-8")
    try:
        print(f"ocelot_crypto: {text.translate(_ESCAPES)}", file=sys.stderr, flush=True)
    except (OSError, ValueError):
        pass


# ---- signals -------------------------------------------------------------
#
# A Python signal handler runs in the main thread between two bytecodes, so a
# signal can raise Stopped anywhere, also between creating a temporary file and
# remembering its name. The few steps that must not be split that way (make a
# temporary file and register it; rename or copy it into place and forget it;
# remove it) run inside `shielded`: a signal that arrives there is held and
# raised as the block ends. Blocking the signal itself would not do, since it
# would be blocked for the main thread only and another thread (tqdm's
# monitor) could take it and wake the handler anyway.

STOPPING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class _SignalState:
    depth = 0          # shielded blocks entered and not left
    pending = None     # a signal that arrived inside one
    stopping = False   # Stopped was raised: later signals are ignored, so cleanup runs to its end
    installed = ()
    wakeup = None      # the read end of the pipe the interpreter writes a byte to for each signal


_signals = _SignalState()
_temporaries: "set[str]" = set()   # names of temporary files that exist and are not in place yet


def _raise_stopped(signum):
    _signals.stopping = True
    raise Stopped(signum)


def _on_signal(signum, frame):
    if _signals.stopping:
        return
    if _signals.depth:
        if _signals.pending is None:
            _signals.pending = signum
        return
    _raise_stopped(signum)


class _Shielded:
    def __enter__(self):
        _signals.depth += 1

    def __exit__(self, *exc):
        _signals.depth -= 1
        if not _signals.depth and _signals.pending is not None and not _signals.stopping:
            signum, _signals.pending = _signals.pending, None
            _raise_stopped(signum)
        return False


shielded = _Shielded()


def catch_signals():
    """SIGINT, SIGTERM and SIGHUP raise Stopped from now on. A signal that was
    ignored when the process started stays ignored: nohup's SIGHUP, or the
    SIGINT of a job a shell started in the background."""
    installed = []
    for signum in STOPPING_SIGNALS:
        if signal.getsignal(signum) != signal.SIG_IGN:
            signal.signal(signum, _on_signal)
            installed.append(signum)
    _signals.installed = tuple(installed)
    read_end, write_end = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
    signal.set_wakeup_fd(write_end, warn_on_full_buffer=False)
    _signals.wakeup = read_end


def end_job():
    """Removes every temporary file still there, then gives the signals back
    their default action: from here on there is nothing left to clean up."""
    try:
        with shielded:
            while _temporaries:
                _remove(_temporaries.pop())
    finally:
        for signum in _signals.installed:
            signal.signal(signum, signal.SIG_DFL)
        _signals.installed = ()
        if _signals.wakeup is not None:
            os.close(signal.set_wakeup_fd(-1))
            os.close(_signals.wakeup)
            _signals.wakeup = None


def _wait_readable(fd):
    """Returns once fd can be read without blocking.

    A signal that arrives while a read of a pipe is under way, before the
    read blocks for want of data, interrupts nothing: the kernel has already
    delivered it, the read then waits for more input, which may never come,
    and the handler would run only after it. So input that can wait (a pipe,
    a FIFO, a terminal) is waited for here, beside the pipe the interpreter
    writes to for every signal: a signal ends the wait whenever it came, and
    the handler runs at the loop's next turn, before any wait again."""
    wakeup = _signals.wakeup
    if wakeup is None:
        return
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    poller.register(wakeup, select.POLLIN)
    while True:
        ready = {ready_fd for ready_fd, _ in poller.poll()}
        if wakeup not in ready:
            return
        try:
            while os.read(wakeup, 64):
                pass
        except BlockingIOError:
            pass


def _remove(name):
    try:
        os.unlink(name)
    except FileNotFoundError:
        pass
    except OSError as e:
        report(f"{name}: cannot remove the temporary file: {e.strerror}")


# ---- input ---------------------------------------------------------------


class Input:
    """A file to read, or standard input for None; a read error becomes a CommandError.

    read(n) gives n bytes, fewer only at the end of the input. The descriptor
    is read directly, not through a buffered file, so that a pipe is waited
    for where a signal can end the wait (see _wait_readable)."""

    def __init__(self, path, name=None, fd=None):
        """path None is standard input, unless fd gives a descriptor (not
        closed here) to read instead; name, if given, begins every message."""
        self.name = name or ("stdin" if path is None else path)
        self.owned = path is not None
        try:
            if fd is not None:
                self.fd = fd
            elif path is None:
                if sys.stdin is None:
                    raise CommandError(f"{self.name}: standard input is closed")
                self.fd = sys.stdin.fileno()
            else:
                self.fd = os.open(path, os.O_RDONLY | os.O_NOCTTY)
            self.waits = not stat.S_ISREG(os.fstat(self.fd).st_mode)
        except OSError as e:
            raise CommandError(f"{self.name}: {e.strerror}") from None

    def read(self, n):
        pieces, got = [], 0
        while got < n:
            try:
                if self.waits:
                    _wait_readable(self.fd)
                piece = os.read(self.fd, min(n - got, CHUNK))
            except OSError as e:
                raise CommandError(f"{self.name}: {e.strerror}") from None
            if not piece:
                break
            pieces.append(piece)
            got += len(piece)
        return b"".join(pieces)

    def fileno(self):
        return self.fd

    def close(self):
        if self.owned and self.fd is not None:
            os.close(self.fd)
            self.fd = None


def open_input(path):
    return Input(path)


# ---- passwords -----------------------------------------------------------
#
# Every command reads a password from the sources openssl's commands take, the
# way openssl reads them: the source is named in every message, but never the
# password, so a mistyped pass: does not end up on the screen.

PASSWORD_SOURCES = "pass:TEXT, env:VAR, file:PATH, fd:N or stdin"
# openssl reads a password's line into a buffer of 1024 bytes, one kept for the NUL.
PASS_LINE_BYTES = 1023
MAX_DESCRIPTOR = (1 << 31) - 1


def _line(stream, empty):
    """The next line of stream, without its newline: openssl's fgets into its
    buffer. A longer line gives its first PASS_LINE_BYTES, and the next read
    goes on from there. It is read a byte at a time so that nothing after the
    line is taken: after -pass stdin the rest of standard input is the input."""
    line = bytearray()
    while len(line) < PASS_LINE_BYTES:
        byte = stream.read(1)
        if not byte:
            if not line:   # a blank line is the empty password; no line at all is a mistake
                raise CommandError(empty)
            break
        if byte == b"\n":
            break
        line += byte
    return bytes(line)


def _c_string(line):
    """What openssl makes of the line: a C string, which ends at a NUL byte."""
    return line.split(b"\0", 1)[0]


def _open_password(label, source):
    """The Input a line-reading source names, or the password itself (bytes) for pass: and env:."""
    if source == "stdin":
        return Input(None, name=label)
    kind, colon, rest = source.partition(":")
    # Arguments and the environment reach Python decoded with the file
    # system's encoding, which os.fsencode undoes exactly: a password that is
    # not UTF-8 keeps its bytes.
    if colon and kind == "pass":
        return os.fsencode(rest)
    if colon and kind == "env":
        value = os.environb.get(os.fsencode(rest)) if rest else None
        if value is None:
            raise CommandError(f"{label}: no such variable")
        return value
    if colon and kind == "file":
        return Input(rest, name=label)
    if colon and kind == "fd":
        # Past a C int no descriptor can be open, and os.fstat would refuse the number with an OverflowError.
        if not rest.isascii() or not rest.isdigit() or int(rest) > MAX_DESCRIPTOR:
            raise CommandError(f"{label}: not a descriptor number")
        return Input(None, name=label, fd=int(rest))
    return None


def read_passwords(command, *given):
    """The passwords that (option, source) pairs name, as bytes; None for a
    source of None.

    As openssl reads -passin and -passout: when two options name the very
    same source, a file, descriptor or standard input is opened once and the
    second takes the line after the first's (so a one-line file is an error
    for the second)."""
    passwords, opened = [], {}   # opened: source -> (the first option naming it, its Input or password)
    try:
        for option, source in given:
            if source is None:
                passwords.append(None)
                continue
            label = f"{command}: {option} {source}"
            if source in opened:
                first, stream = opened[source]
                empty = f"{label}: nothing to read after the line {first} took"
            else:
                stream = _open_password(label, source)
                if stream is None:   # the source itself is not shown: it may be a password typed wrong
                    raise CommandError(f"{command}: {option} takes {PASSWORD_SOURCES}")
                opened[source] = (option, stream)
                empty = f"{label}: nothing to read"
            passwords.append(stream if isinstance(stream, bytes) else _c_string(_line(stream, empty)))
    finally:
        for _, stream in opened.values():
            if isinstance(stream, Input):
                stream.close()
    return passwords


def read_password(command, option, source):
    """The password one option's source names, as bytes (see read_passwords)."""
    return read_passwords(command, (option, source))[0]


def read_password_file(command, option, path):
    """enc -kfile's password, as openssl enc reads it: the file's first line
    as file: reads it, less the carriage returns at its end; an empty one is
    refused, since -kfile was given to name a password."""
    label = f"{command}: {option} {path}"
    stream = Input(path, name=label)
    try:
        line = _c_string(_line(stream, f"{label}: nothing to read").rstrip(b"\r"))
    finally:
        stream.close()
    if not line:
        raise CommandError(f"{label}: the password is empty")
    return line


def _size_of(stream):
    try:
        st = os.fstat(stream.fileno())
    except (OSError, ValueError, AttributeError):
        return None
    return st.st_size if stat.S_ISREG(st.st_mode) else None


def chunks(stream, label):
    """The stream's bytes in pieces of at most CHUNK, with a progress display for a large input."""
    bar = progress(_size_of(stream), label)
    try:
        while True:
            piece = stream.read(CHUNK)
            if not piece:
                return
            bar.update(len(piece))
            yield piece
    finally:
        bar.close()


# ---- output --------------------------------------------------------------


def _umask():
    with shielded:
        mask = os.umask(0o077)
        os.umask(mask)
    return mask


# copy_file_range answers these where the file systems or the kernel cannot
# copy between the two files; the plain copy works everywhere.
_NO_FAST_COPY = {errno.EXDEV, errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP, errno.ENOTSUP, errno.EBADF, errno.EPERM}


def _copy_into(source, target):
    """The whole of file descriptor source written over target, which is cut to that length first."""
    size = os.fstat(source).st_size
    os.ftruncate(target, 0)
    done = 0
    fast = hasattr(os, "copy_file_range")
    while done < size:
        if fast:
            try:
                n = os.copy_file_range(source, target, size - done, done, done)
            except OSError as e:
                if e.errno not in _NO_FAST_COPY:
                    raise
                n = 0
            if n == 0:   # refused, or a file system that reports nothing copied: copy plainly
                fast = False
                continue
        else:
            piece = os.pread(source, min(CHUNK, size - done), done)
            if not piece:
                raise OSError(errno.EIO, "the temporary file ended early")
            n = os.pwrite(target, piece, done)
        done += n


class Output:
    """Where a command's output goes, and when it appears there.

    None is standard output, and an existing file that is not a regular file
    (a device, a FIFO; a symlink counts as the file it names) is written into
    the same way: as the output is made, since neither has earlier contents to
    keep or a name to rename onto. Any other output is gathered in a temporary
    file, which commit() puts in place once the whole job succeeded and
    abandon() removes:
    - a new file: the temporary file is made beside it, given the mode the
      umask leaves of 0666, and renamed to the name;
    - an existing regular file: it is opened for writing at once (so that a
      file that cannot be written fails the job before any work), and on
      success cut to nothing and the temporary file's bytes copied into it. It
      stays the same file, with its mode, owner, group, hard links and
      extended attributes. The temporary file is made beside it, or in the
      system's temporary directory when that directory cannot be written.
    """

    def __init__(self, path):
        self.path = path
        self.name = "stdout" if path is None else path
        self.temp = None      # the temporary file's name, while it exists
        self.target = None    # the descriptor of the existing regular file to copy into
        self.final = None     # the name a new file is renamed to
        if path is None:
            if sys.stdout is None:
                raise OutputError("stdout: standard output is closed")
            self.stream = sys.stdout.buffer
            return
        if os.path.basename(path) in ("", ".", ".."):
            raise CommandError(f"{path}: Is a directory" if path else "an empty output file name")
        try:
            # No O_CREAT: an existing file is opened as it is; a missing one is made below.
            fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
        except FileNotFoundError:
            fd = None
        except OSError as e:
            raise CommandError(f"{path}: {e.strerror}") from None
        if fd is None:
            self.final = os.path.realpath(path)   # through a dangling symlink: make what it names
            self._start_temp([os.path.dirname(self.final)])
            return
        try:
            regular = stat.S_ISREG(os.fstat(fd).st_mode)
        except OSError as e:
            os.close(fd)
            raise CommandError(f"{path}: {e.strerror}") from None
        if not regular:
            # Unbuffered: what a failed job wrote is already out, and a write
            # that fails leaves nothing behind for a later close to try again.
            self.stream = os.fdopen(fd, "wb", buffering=0)
            return
        self.target = fd
        try:
            self._start_temp([os.path.dirname(os.path.realpath(path)), tempfile.gettempdir()])
        except BaseException:
            os.close(fd)
            self.target = None
            raise

    def _start_temp(self, directories):
        for i, directory in enumerate(directories):
            with shielded:
                try:
                    fd, name = tempfile.mkstemp(prefix=TEMP_PREFIX, dir=directory)   # mode 0600 while it is written
                except OSError as e:
                    if i + 1 < len(directories) and e.errno in (errno.EACCES, errno.EPERM, errno.EROFS):
                        continue
                    raise CommandError(f"{self.path}: {e.strerror}") from None
                _temporaries.add(name)
                self.temp = name
            self.stream = os.fdopen(fd, "wb")
            return

    def _failed(self, e):
        if isinstance(e, BrokenPipeError):   # the reader went away: stop quietly, as openssl does
            raise e
        error = OutputError if self.path is None else CommandError
        raise error(f"{self.name}: {e.strerror}") from None

    def write(self, data):
        if data:
            try:
                view = memoryview(data)
                while view:   # an unbuffered stream may take part of it
                    view = view[self.stream.write(view):]
            except OSError as e:
                self._failed(e)

    def flush(self):
        try:
            self.stream.flush()
        except OSError as e:
            self._failed(e)

    def commit(self):
        self.flush()
        if self.temp is None:
            self._close_device()
            return
        try:
            with shielded:
                if self.target is None:
                    os.fchmod(self.stream.fileno(), 0o666 & ~_umask())   # as a plainly created file would have
                    self.stream.close()
                    os.replace(self.temp, self.final)
                else:
                    try:
                        _copy_into(self.stream.fileno(), self.target)
                    except OSError as e:
                        raise CommandError(f"{self.path}: {e.strerror}: the file was cut short") from None
                    os.close(self.target)
                    self.target = None
                    self.stream.close()
                    os.unlink(self.temp)
                _temporaries.discard(self.temp)
                self.temp = None
        except OSError as e:
            self._failed(e)

    def _close_device(self):
        if self.path is not None and self.temp is None and self.target is None and not self.stream.closed:
            try:
                self.stream.close()
            except OSError as e:
                self._failed(e)

    def abandon(self):
        with shielded:
            try:
                self._close_device()
            except CommandError:   # the failure being reported already
                pass
            if self.target is not None:
                os.close(self.target)
                self.target = None
            if self.temp is not None:
                try:
                    self.stream.close()
                except OSError:   # the flush of what was left failed: the file goes anyway
                    pass
                _remove(self.temp)
                _temporaries.discard(self.temp)
                self.temp = None
