import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import Ocelot

VECTORS = pathlib.Path(__file__).parent / "vectors"

pytest_plugins = ["hang_watchdog"]


def pytest_report_header(config):
    return f"Ocelot from {Ocelot.__file__}"


def pytest_configure(config):
    # The sanitizer run points PYTHONPATH at its own build; make sure that is
    # the module under test, not the one installed in the environment.
    expected = os.environ.get("OCELOT_EXPECT_DIR")
    if expected:
        import ocelot_crypto._native

        for module in (Ocelot, ocelot_crypto._native):
            if not os.path.abspath(module.__file__).startswith(os.path.abspath(expected)):
                raise pytest.UsageError(f"testing {module.__file__}, expected a module from {expected}")


def read_vectors(name):
    """The data lines of a known-answer file, as tuples of fields.

    Fields are kept as text; "-" stands for an empty field.
    """
    rows = []
    for line in (VECTORS / name).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        rows.append(tuple("" if f == "-" else f for f in line.split()))
    return rows


def hexbytes(field):
    return bytes.fromhex(field)


def run_isolated(code):
    """Runs code in a fresh interpreter, so a crash fails one test instead of the run.

    Returns the completed process; the code's own assertions decide its exit code.
    """
    return subprocess.run(
        [sys.executable, "-c", "import Ocelot\n" + textwrap.dedent(code)],
        capture_output=True,
        text=True,
        timeout=60,
        env=os.environ.copy(),
    )


@pytest.fixture
def isolated():
    def run(code):
        proc = run_isolated(code)
        assert proc.returncode == 0, f"exit {proc.returncode}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr}"
        return proc.stdout

    return run


_handles_to_delete = []


def delete_after_test(handle):
    """Registers a cipher handle to be deleted once the running test is done."""
    _handles_to_delete.append(handle)
    return handle


@pytest.fixture(autouse=True)
def _delete_registered_handles():
    yield
    while _handles_to_delete:
        Ocelot.delete_StreamCipher(_handles_to_delete.pop())
