"""What the tests of the module's own block ciphers share: a case drawn for a
piece-by-piece comparison with a reference, the flat object under test, the
same test again in a child interpreter forced onto the portable path, and a
native check built from the core's sources and run as dispatched and
portable."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest
from hypothesis import strategies as st

import Ocelot
from conftest import delete_after_test

ROOT = pathlib.Path(__file__).resolve().parent.parent
CFB = Ocelot.CFB


def draw_pieces(data, key_sizes, mode, message_blocks):
    """A key of key_sizes (least, most) bytes, an IV, a message of a number of
    blocks drawn from message_blocks (plus a partial block in CFB), cut into
    pieces at any byte in CFB and at block edges otherwise, and a direction
    (1 encrypts, 0 decrypts)."""
    shortest, longest = key_sizes
    key = data.draw(st.binary(min_size=shortest, max_size=longest), label="key")
    iv = data.draw(st.binary(min_size=8, max_size=8), label="iv")
    blocks = data.draw(message_blocks, label="blocks")
    tail = data.draw(st.integers(0, 7)) if mode == CFB else 0
    msg = data.draw(st.binary(min_size=8 * blocks + tail, max_size=8 * blocks + tail), label="message")
    unit = 1 if mode == CFB else 8
    cuts = sorted(data.draw(st.lists(st.integers(0, len(msg) // unit), max_size=5), label="cuts"))
    edges = [0] + [c * unit for c in cuts] + [len(msg)]
    pieces = [msg[a:b] for a, b in zip(edges, edges[1:])]
    enc = data.draw(st.sampled_from([1, 0]), label="encrypt")
    return key, iv, pieces, enc


def flat_object(cls, key, mode, iv):
    """The flat module's encrypt and decrypt on a new object of class cls,
    deleted when the test is done."""
    handle = delete_after_test(getattr(Ocelot, "new_" + cls)(key, mode, iv))
    return (lambda d: getattr(Ocelot, cls + "_encrypt")(handle, d),
            lambda d: getattr(Ocelot, cls + "_decrypt")(handle, d))


def run_portable(test_file, *test_names, timeout=600):
    """The named tests of test_file run by pytest in a child interpreter with
    OCELOT_PORTABLE=1; the finished process."""
    env = dict(os.environ, OCELOT_PORTABLE="1", PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-x",
                           *[f"{test_file}::{name}" for name in test_names]],
                          capture_output=True, text=True, timeout=timeout, env=env, cwd=ROOT)


# The native checks as tests/native/CMakeLists.txt builds them, for every
# interpreter's run of the suite alike (the matrix runs several at once: one
# builds while the others wait, then finds its program made).
NATIVE_BUILD = ROOT / "build" / "native-checks"


def build_native_check(name, flavour="optimised"):
    """tests/native/<name>.cpp's program built by the native checks' CMake
    project, "optimised" (as the module) or "sanitized" (ASan and UBSan);
    skipped where there is no compiler or CMake, or no libcrypto, which the
    checks link as their peer."""
    import fcntl

    from conftest import cmake_program

    if not (shutil.which("g++") or shutil.which("c++")):
        pytest.skip("no C++ compiler")
    cmake = cmake_program()
    if not cmake:
        pytest.skip("no cmake to build the native checks with")
    if not any(pathlib.Path(d, "openssl/opensslv.h").exists() for d in ("/usr/include", "/usr/local/include")):
        pytest.skip("no OpenSSL headers (libssl-dev): libcrypto is the checks' peer")
    target = f"{name}_{flavour}"
    NATIVE_BUILD.mkdir(parents=True, exist_ok=True)
    with open(NATIVE_BUILD / "lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        cache = NATIVE_BUILD / "CMakeCache.txt"
        source = ROOT / "tests" / "native"
        # a tree configured from another path to the checkout (a copy in a chroot) starts over
        if cache.exists() and f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n" not in cache.read_text():
            cache.unlink()
            shutil.rmtree(NATIVE_BUILD / "CMakeFiles", ignore_errors=True)
        if not cache.exists():
            subprocess.run([cmake, "-S", str(source), "-B", str(NATIVE_BUILD)], check=True,
                           capture_output=True, timeout=300)
        built = subprocess.run([cmake, "--build", str(NATIVE_BUILD), "-j4", "--target", target],
                               capture_output=True, text=True, timeout=600)
    assert built.returncode == 0, built.stdout[-4000:] + built.stderr[-4000:]
    return NATIVE_BUILD / target


def run_native_check(program, portable, args=(), timeout=120):
    """The program run with OCELOT_PORTABLE set to portable ("0" or "1") and
    no OCELOT_MAX_ISA, so that "0" is every form the processor has even in a
    run of the suite at a forced level (the checks compare those forms with
    the portable ones themselves); the finished process."""
    env = dict(os.environ, OCELOT_PORTABLE=portable)
    env.pop("OCELOT_MAX_ISA", None)
    return subprocess.run([str(program), *args], capture_output=True, text=True, timeout=timeout, env=env)


def cpu_flags():
    """The processor's flags as /proc/cpuinfo lists them (empty where there is none)."""
    try:
        with open("/proc/cpuinfo") as f:
            return f.read()
    except OSError:
        return ""
