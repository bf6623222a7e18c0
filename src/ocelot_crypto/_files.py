"""Input and output for the command line: chunked reads with progress, and
output files that appear only when everything was written."""

import os
import sys
import tempfile

from ocelot_crypto._progress import progress

CHUNK = 1 << 20


class CommandError(Exception):
    """A failure the command line reports in one line, exiting with status 1."""


def report(error):
    print(f"ocelot_crypto: {error}", file=sys.stderr)


def open_input(path):
    """A binary file object for path, or standard input for None."""
    if path is None:
        return sys.stdin.buffer
    try:
        return open(path, "rb")
    except OSError as e:
        raise CommandError(f"{path}: {e.strerror}") from None


def _size_of(stream):
    try:
        st = os.fstat(stream.fileno())
    except (OSError, ValueError, AttributeError):
        return None
    import stat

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


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class Output:
    """Standard output, or a file written under a temporary name beside its
    final one and renamed into place by commit(); abandon() removes it, so a
    failed run leaves no partial file behind."""

    def __init__(self, path):
        self.path = path
        self.temp = None
        if path is None:
            self.stream = sys.stdout.buffer
            return
        directory = os.path.dirname(os.path.abspath(path))
        try:
            fd, self.temp = tempfile.mkstemp(prefix=".ocelot-", dir=directory)
        except OSError as e:
            raise CommandError(f"{path}: {e.strerror}") from None
        os.chmod(self.temp, 0o666 & ~_umask())   # as a plainly created file would have
        self.stream = os.fdopen(fd, "wb")

    def write(self, data):
        if data:
            self.stream.write(data)

    def commit(self):
        self.stream.flush()
        if self.temp is not None:
            self.stream.close()
            os.replace(self.temp, self.path)
            self.temp = None

    def abandon(self):
        if self.temp is not None:
            self.stream.close()
            os.unlink(self.temp)
            self.temp = None
