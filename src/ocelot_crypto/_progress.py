"""A progress display on standard error, for large inputs read by the command line.

It is drawn only when standard error is a terminal and the input's size is
known and at least PROGRESS_MIN_BYTES; a pipe or a log file gets nothing. The
bar is tqdm's when tqdm is installed (the `progress` extra): it is small, has
no dependencies of its own, is kept up to date, and is made for exactly this
(byte counts with units and rates, redrawn in place, nothing left on the
line). Without it, a plain percentage line takes its place.
"""

import sys
import time

PROGRESS_MIN_BYTES = 16 << 20


class _Silent:
    def update(self, n):
        pass

    def close(self):
        pass


class _Plain:
    """One line redrawn in place, at most ten times a second."""

    def __init__(self, total, label, stream):
        self.total, self.label, self.stream = total, label, stream
        self.done = 0
        self.shown = 0.0

    def update(self, n):
        self.done += n
        now = time.monotonic()
        if now - self.shown >= 0.1 or self.done >= self.total:
            self.shown = now
            percent = 100 * self.done // self.total
            self.stream.write(f"\r{self.label}: {percent:3d}% of {self.total / (1 << 20):.1f} MiB")
            self.stream.flush()

    def close(self):
        self.stream.write("\r\033[K")
        self.stream.flush()


def progress(total, label, stream=None):
    """Something with update(n) and close() that shows how much of total bytes is done."""
    stream = stream if stream is not None else sys.stderr
    if total is None or total < PROGRESS_MIN_BYTES or not stream.isatty():
        return _Silent()
    try:
        from tqdm import tqdm  # type: ignore[import-untyped]   # tqdm ships no types
    except ImportError:
        return _Plain(total, label, stream)
    return tqdm(total=total, desc=label, unit="B", unit_scale=True, unit_divisor=1024, file=stream, leave=False)
