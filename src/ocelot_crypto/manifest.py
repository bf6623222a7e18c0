"""Checksum manifests as md5sum, sha1sum and their kin write them, and files checked against them.

What md5sum -c does, from Python::

    from ocelot_crypto import manifest
    with open("SUMS", "rb") as f:
        report = manifest.check(f, "md5")
    sys.stdout.buffer.write(report.text())   # what md5sum -c prints
    sys.exit(0 if report.ok else 1)

A manifest is read line by line, as coreutils reads it:

- `HEX  NAME` (text mode) or `HEX *NAME` (binary mode), and `HEX NAME` when
  every line of the manifest has that form (BSD's `md5 -r` writes it);
- `TAG (NAME) = HEX`, the BSD form that `md5sum --tag` writes, and openssl
  dgst's `TAG(NAME)= HEX`; TAG must be the digest's (`MD5`, `SHA1`, `SHA256`,
  `BLAKE2b`, or openssl's label, `SHA2-256`).

A line that begins with a backslash has an escaped name: `\\\\` is a backslash,
`\\n` a newline and `\\r` a carriage return. The hex digits may be in either
case. Empty lines and lines that begin with `#` are skipped; any other line
that is not a checksum line of the digest is counted as improperly formatted.
The name `-` is standard input.

The digest is any name `ocelot_crypto.new()` takes, or hashlib's. The files
are hashed in the calling thread, on `jobs` threads (the hashes give up the
interpreter's lock while they work on large pieces), or on the workers of a
`dask.distributed` client; the outcomes are in the manifest's order whichever
way they were made.
"""

from __future__ import annotations

import os
import signal
import threading
from dataclasses import dataclass
from typing import Any, Callable, Iterable, List, Optional, Sequence, Tuple, TypeVar, Union

from ocelot_crypto import _digests

__all__ = ["Entry", "Outcome", "Report", "parse", "check", "format_line", "hash_file"]

_PIECE = 1 << 20
_WHITE = b" \t"
_HEX = frozenset(b"0123456789abcdefABCDEF")
_STOPPING = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}

_T = TypeVar("_T")
_R = TypeVar("_R")


@dataclass(frozen=True)
class Entry:
    """One checksum line: the file's name (unescaped) and the digest it should have."""
    name: bytes
    hexdigest: str   # in lower case
    binary: bool = False


@dataclass(frozen=True)
class Outcome:
    """What checking one entry found: status is "OK", "FAILED", or "FAILED open
    or read" with error the reason the file could not be read."""
    name: bytes
    status: str
    error: Optional[str] = None

    @property
    def ok(self) -> bool:
        return self.status == "OK"

    def line(self) -> bytes:
        """The line md5sum -c prints for it. Only a name with a newline in it
        is escaped there: every other name keeps the line one line as it is."""
        if b"\n" in self.name:
            return b"\\" + _escape(self.name) + b": " + self.status.encode() + b"\n"
        return self.name + b": " + self.status.encode() + b"\n"


@dataclass(frozen=True)
class Report:
    """The outcome of each checksum line of a manifest, and the number of its
    lines that were not checksum lines."""
    outcomes: Tuple[Outcome, ...]
    improperly_formatted: int

    @property
    def mismatched(self) -> int:
        return sum(o.status == "FAILED" for o in self.outcomes)

    @property
    def unreadable(self) -> int:
        return sum(o.error is not None for o in self.outcomes)

    @property
    def ok(self) -> bool:
        """True where md5sum -c exits 0: some checksum line, and every file read and matching."""
        return bool(self.outcomes) and all(o.ok for o in self.outcomes)

    def text(self) -> bytes:
        """md5sum -c's standard output: one line for each checksum line."""
        return b"".join(o.line() for o in self.outcomes)

    def warnings(self, manifest_name: str) -> List[str]:
        """The lines md5sum -c writes to standard error at the end of a
        manifest (without the program's name before them)."""
        if not self.outcomes:
            return [f"{manifest_name}: no properly formatted checksum lines found"]
        lines = []
        for count, one, many in [
                (self.improperly_formatted, "line is improperly formatted", "lines are improperly formatted"),
                (self.unreadable, "listed file could not be read", "listed files could not be read"),
                (self.mismatched, "computed checksum did NOT match", "computed checksums did NOT match")]:
            if count:
                lines.append(f"WARNING: {count} {one if count == 1 else many}")
        return lines


# ---- names --------------------------------------------------------------------

_ESCAPES = {ord("\\"): b"\\\\", ord("\n"): b"\\n", ord("\r"): b"\\r"}
_UNESCAPES = {ord("\\"): b"\\", ord("n"): b"\n", ord("r"): b"\r"}


def _escape(name: bytes) -> bytes:
    return b"".join(_ESCAPES.get(c, bytes((c,))) for c in name)


def _unescape(name: bytes) -> Optional[bytes]:
    """The name an escaped one stands for; None for a backslash before anything
    but a backslash, n or r, or at the end."""
    out = bytearray()
    i = 0
    while i < len(name):
        c = name[i]
        if c == 0x5C:
            if i + 1 == len(name) or name[i + 1] not in _UNESCAPES:
                return None
            out += _UNESCAPES[name[i + 1]]
            i += 2
        else:
            out.append(c)
            i += 1
    return bytes(out)


def format_line(hexdigest: str, name: Union[bytes, str]) -> bytes:
    """The line md5sum prints for a file: `HEX  NAME`, or, for a name with a
    backslash, a newline or a carriage return in it, a backslash first and the
    name escaped, so that the line stays one line and reads back."""
    raw = os.fsencode(name)
    if any(c in _ESCAPES for c in raw):
        return b"\\" + hexdigest.encode() + b"  " + _escape(raw) + b"\n"
    return hexdigest.encode() + b"  " + raw + b"\n"


# ---- reading a manifest ---------------------------------------------------------

class _Form:
    """Whether the manifest's plain lines have one space after the digest
    (`HEX NAME`) or two characters (`HEX  NAME`, `HEX *NAME`): the first line
    decides, and a later line of the other form is not a checksum line, since a
    name with a leading space would otherwise read either way."""
    undecided, standard, reversed = range(3)

    def __init__(self) -> None:
        self.form = self.undecided


def _tagged(rest: bytes, escaped: bool, hex_length: int) -> Optional[Entry]:
    """`NAME) = HEX`, what follows `TAG (`. The name ends at the last `)`, so a
    name with parentheses in it reads."""
    end = rest.rfind(b")")
    if end < 0:
        return None
    name, i = rest[:end], end + 1
    while rest[i:i + 1] and rest[i] in _WHITE:
        i += 1
    if rest[i:i + 1] != b"=":
        return None
    i += 1
    while rest[i:i + 1] and rest[i] in _WHITE:
        i += 1
    digest = rest[i:]
    if len(digest) != hex_length or not _HEX.issuperset(digest):
        return None
    if escaped:
        unescaped = _unescape(name)
        if unescaped is None:
            return None
        name = unescaped
    return Entry(name, digest.decode().lower())


def _entry(line: bytes, tags: Sequence[bytes], hex_length: int, form: _Form) -> Optional[Entry]:
    i = 0
    while line[i:i + 1] and line[i] in _WHITE:
        i += 1
    escaped = line[i:i + 1] == b"\\"
    i += escaped
    for tag in tags:
        if line.startswith(tag, i):
            j = i + len(tag)
            j += line[j:j + 1] == b" "
            if line[j:j + 1] == b"(":
                return _tagged(line[j + 1:], escaped, hex_length)
            return None
    if len(line) - i < hex_length + 2:
        return None
    digest = line[i:i + hex_length]
    i += hex_length
    if line[i] not in _WHITE or not _HEX.issuperset(digest):
        return None
    i += 1
    binary = False
    if len(line) - i == 1 or line[i] not in b" *":
        if form.form == _Form.standard:
            return None
        form.form = _Form.reversed
    elif form.form != _Form.reversed:
        form.form = _Form.standard
        binary = line[i] == ord("*")
        i += 1
    name = line[i:]
    if escaped:
        unescaped = _unescape(name)
        if unescaped is None:
            return None
        name = unescaped
    return Entry(name, digest.decode().lower(), binary)


def _lines(manifest: Union[bytes, Iterable[bytes]]) -> Iterable[bytes]:
    if isinstance(manifest, str):   # its characters would be taken for lines
        raise TypeError("a manifest is bytes, or lines of bytes, not str")
    if isinstance(manifest, (bytes, bytearray, memoryview)):
        return bytes(manifest).split(b"\n")   # a line ends at a newline only, as coreutils reads it
    return manifest


def parse(manifest: Union[bytes, Iterable[bytes]], algorithm: str, *,
          from_stdin: bool = False) -> Tuple[List[Entry], int]:
    """The checksum lines of a manifest (its bytes, or its lines, as iterating
    a binary file gives them), and how many of its lines are not checksum lines.
    With from_stdin (the manifest is standard input) the name `-` cannot be
    checked, and its line counts as improperly formatted."""
    hex_length = 2 * _digests.new(algorithm).digest_size
    tags = [t.encode() for t in _digests.tags(algorithm)]
    form = _Form()
    entries, improper = [], 0
    for line in _lines(manifest):
        if line.startswith(b"#"):
            continue
        if line.endswith(b"\n"):
            line = line[:-1]
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line:
            continue
        # coreutils reads the line as a C string: it ends at a NUL.
        line = line.split(b"\0", 1)[0]
        entry = None if len(line) > MAX_LINE else _entry(line, tags, hex_length, form)
        if entry is None or (from_stdin and entry.name == b"-"):
            improper += 1
        else:
            entries.append(entry)
    return entries, improper


#: A line longer than this is not a checksum line: it is longer than any name
#: the system can open (PATH_MAX, 4096 bytes) can be, escaped, with a digest. A
#: reader of a manifest need keep no more of a line than this and one byte.
MAX_LINE = 1 << 20


# ---- hashing ------------------------------------------------------------------

def hash_file(name: Union[bytes, str], algorithm: str) -> str:
    """The hex digest of the named file (`-` for standard input); OSError if it cannot be read."""
    raw = os.fsencode(name)
    h = _digests.new(algorithm)
    if raw == b"-":
        fd, owned = 0, False
    else:
        fd, owned = os.open(raw, os.O_RDONLY | os.O_NOCTTY), True
    try:
        while True:
            piece = os.read(fd, _PIECE)
            if not piece:
                return h.hexdigest()
            h.update(piece)
    finally:
        if owned:
            os.close(fd)


def _attempt(name: bytes, algorithm: str) -> Tuple[Optional[str], Optional[str]]:
    """(hex digest, None), or (None, why the file could not be read): what a
    worker sends back, so that one unreadable file fails one line only."""
    try:
        return hash_file(name, algorithm), None
    except OSError as e:
        return None, e.strerror or str(e)


def _in_order(fn: Callable[[_T], _R], items: Sequence[_T], jobs: int) -> List[_R]:
    """[fn(item) for item in items], on up to jobs threads.

    The threads are daemon threads: one that waits for a file that never ends
    (a FIFO) must not keep the process from exiting once a signal has ended
    the job in the main thread, which waits for them here."""
    if jobs <= 1 or len(items) <= 1:
        return [fn(item) for item in items]
    results: List[Any] = [None] * len(items)
    failures: List[BaseException] = []
    next_index = iter(range(len(items)))
    lock = threading.Lock()

    def work() -> None:
        while True:
            with lock:
                i = next(next_index, None)
            if i is None or failures:
                return
            try:
                results[i] = fn(items[i])
            except BaseException as e:   # given to the caller, in the main thread
                failures.append(e)

    threads = [threading.Thread(target=work, daemon=True) for _ in range(min(jobs, len(items)))]
    # The threads start with SIGINT, SIGTERM and SIGHUP blocked (a thread
    # inherits its maker's mask), so that the kernel gives those to the
    # waiting thread: one given to a thread in a read would wake nothing
    # that runs Python's handler.
    kept = signal.pthread_sigmask(signal.SIG_BLOCK, _STOPPING)
    try:
        for t in threads:
            t.start()
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, kept)
    for t in threads:
        t.join()
    if failures:
        raise failures[0]
    return results


def _on_cluster(client: Any, names: List[bytes], algorithm: str) -> List[Tuple[Optional[str], Optional[str]]]:
    # Absolute names: a worker's working directory need not be this one.
    paths = [os.path.abspath(n) for n in names]
    # pure=False: the same name may hold other bytes at the next check.
    futures = client.map(_attempt, paths, algorithm=algorithm, pure=False)
    return list(client.gather(futures))


def check(manifest: Union[bytes, Iterable[bytes]], algorithm: str, *, jobs: int = 1, client: Any = None,
          from_stdin: bool = False,
          hasher: Optional[Callable[[bytes, str], Tuple[Optional[str], Optional[str]]]] = None) -> Report:
    """Checks every file a manifest names against its digest, as md5sum -c does.

    jobs: the number of threads that hash the files (1: the calling thread).
    client: a dask.distributed Client; the files are then hashed on its
    workers, which must see them under the same names (a shared file system;
    relative names are made absolute here first). Standard input (`-`) is
    always read here.
    hasher(name, algorithm) -> (hex digest, None) or (None, reason): how a
    file is read where it is not sent to a cluster."""
    if not isinstance(jobs, int) or jobs < 1:
        raise ValueError("jobs must be a positive whole number")
    entries, improper = parse(manifest, algorithm, from_stdin=from_stdin)
    attempt = hasher or _attempt
    names = [e.name for e in entries]
    found: List[Tuple[Optional[str], Optional[str]]]
    if client is None:
        found = _in_order(lambda n: attempt(n, algorithm), names, jobs)
    else:
        away = [n for n in names if n != b"-"]
        results = iter(_on_cluster(client, away, algorithm))
        found = [attempt(n, algorithm) if n == b"-" else next(results) for n in names]
    outcomes = []
    for entry, (digest, error) in zip(entries, found):
        if error is not None:
            outcomes.append(Outcome(entry.name, "FAILED open or read", error))
        else:
            outcomes.append(Outcome(entry.name, "OK" if digest == entry.hexdigest else "FAILED"))
    return Report(tuple(outcomes), improper)
