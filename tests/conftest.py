import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import Ocelot

VECTORS = pathlib.Path(__file__).parent / "vectors"
# tools/class_table.py, which the tests' class lists come from
sys.path.append(str(pathlib.Path(__file__).resolve().parent.parent / "tools"))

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


def has_test_hooks(module_file):
    """True when the flat module at module_file was built with the tests'
    hooks (-DOCELOT_FAULT_INJECTION=ON)."""
    import ctypes

    return hasattr(ctypes.PyDLL(module_file), "ocelot_hold_large_calls")


# The flat module built with the tests' hooks, one build per interpreter (the
# matrix runs several at once).
HOOK_BUILD = pathlib.Path(__file__).resolve().parent.parent / "build" / "faults" / \
    f"{sys.implementation.cache_tag}{getattr(sys, 'abiflags', '')}"


def cmake_program():
    """The CMake to build with: the system's, else the one an environment
    got from PyPI beside its interpreter (make's tools step puts it there on
    a machine without one); None when neither is there."""
    import shutil

    beside = pathlib.Path(sys.executable).parent / "cmake"
    return shutil.which("cmake") or (str(beside) if beside.exists() else None)


@pytest.fixture(scope="session")
def hook_build():
    """A directory whose Ocelot has the tests' hooks: the module under test's
    own when it has them (the sanitizer and thread-sanitizer builds), else
    the release build of this checkout made with them."""
    if has_test_hooks(Ocelot.__file__):
        return pathlib.Path(Ocelot.__file__).parent
    cmake = cmake_program()
    if not cmake:
        pytest.skip("no cmake to build the module with the tests' hooks")
    import fcntl

    root = pathlib.Path(__file__).resolve().parent.parent
    configure = [cmake, "-S", str(root), "-B", str(HOOK_BUILD), "-DOCELOT_FAULT_INJECTION=ON",
                 "-DOCELOT_WERROR=ON", f"-DPython_EXECUTABLE={sys.executable}"]
    HOOK_BUILD.parent.mkdir(parents=True, exist_ok=True)
    # The suite's worker processes each ask for the build: one makes it while
    # the others wait, and then find it made, instead of one loading the
    # module while another is still linking it.
    with open(HOOK_BUILD.parent / f"{HOOK_BUILD.name}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        subprocess.run(configure, check=True, capture_output=True, timeout=300)
        subprocess.run([cmake, "--build", str(HOOK_BUILD), "-j4", "--target", "Ocelot"], check=True,
                       capture_output=True, timeout=900)
    return HOOK_BUILD


@pytest.fixture
def held_isolated(hook_build):
    """As isolated, in a child whose flat module has the tests' hooks, so
    that the code can hold a large call open (threaded_calls.Hold)."""
    def run(code):
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(hook_build), os.environ.get("PYTHONPATH", "")]))
        proc = subprocess.run([sys.executable, "-c", "import Ocelot\n" + textwrap.dedent(code)],
                              capture_output=True, text=True, timeout=60, env=env)
        assert proc.returncode == 0, f"exit {proc.returncode}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr}"
        return proc.stdout

    return run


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
