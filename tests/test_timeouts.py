"""A test that hangs ends in a failure, never in a run that waits forever."""
import os
import pathlib
import subprocess
import sys
import textwrap
import time

TESTS = pathlib.Path(__file__).resolve().parent

# The hang, then a test after it: it must still run when the hang can be cut short.
HANGS = {
    "python": """
        import time
        def test_hangs():
            while True:
                time.sleep(0.01)
    """,
    # Native code that holds the GIL and never lets a signal handler run:
    # pause() through the GIL-holding ctypes API, with SIGALRM blocked.
    "native": """
        import ctypes, signal
        def test_hangs():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})
            ctypes.pythonapi.pause()
    """,
}
AFTER = """
def test_after():
    pass
"""


def run_pytest_on(tmp_path, body, limit, grace):
    (tmp_path / "test_hang.py").write_text(textwrap.dedent(body) + AFTER)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(TESTS), os.environ.get("PYTHONPATH", "")]))
    started = time.monotonic()
    proc = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "hang_watchdog",
         "-o", f"timeout={limit}", "-o", f"watchdog_grace={grace}", "-c", os.devnull, "--rootdir", str(tmp_path), str(tmp_path)],
        capture_output=True, text=True, timeout=60, env=env, cwd=tmp_path,
    )
    return proc, time.monotonic() - started


def test_a_python_hang_fails_that_test_and_the_run_goes_on(tmp_path):
    proc, _ = run_pytest_on(tmp_path, HANGS["python"], limit=0.5, grace=1)
    assert proc.returncode == 1, proc.stdout + proc.stderr
    assert "Timeout" in proc.stdout
    assert "1 failed, 1 passed" in proc.stdout


def test_a_native_hang_ends_the_run_with_the_stacks(tmp_path):
    proc, elapsed = run_pytest_on(tmp_path, HANGS["native"], limit=0.5, grace=1)
    assert proc.returncode == 1, proc.stdout + proc.stderr
    assert "Timeout (0:00:" in proc.stderr
    assert "test_hangs" in proc.stderr
    assert elapsed < 30  # the limit and the grace, with room for a slow start
