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


def build_native_check(tmp_path, name, sources, libraries=("-lcrypto",), timeout=180):
    """tests/native/<name>.cpp built with the sources (paths in the checkout)
    into tmp_path, warnings as errors; skipped where there is no compiler, or
    no libcrypto to compare with when the check links it."""
    compiler = shutil.which("g++") or shutil.which("c++")
    if not compiler:
        pytest.skip("no C++ compiler")
    if "-lcrypto" in libraries and not any(pathlib.Path(d, "openssl/opensslv.h").exists()
                                           for d in ("/usr/include", "/usr/local/include")):
        pytest.skip("no OpenSSL headers (libssl-dev): libcrypto is the check's peer")
    program = tmp_path / name
    subprocess.run([compiler, "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror", f"-I{ROOT}",
                    str(ROOT / "tests/native" / f"{name}.cpp"), *[str(ROOT / s) for s in sources],
                    *libraries, "-o", str(program)],
                   check=True, timeout=timeout)
    return program


def run_native_check(program, portable, args=(), timeout=120):
    """The program run with OCELOT_PORTABLE set to portable ("0" or "1"); the
    finished process."""
    env = dict(os.environ, OCELOT_PORTABLE=portable)
    return subprocess.run([str(program), *args], capture_output=True, text=True, timeout=timeout, env=env)


def cpu_flags():
    """The processor's flags as /proc/cpuinfo lists them (empty where there is none)."""
    try:
        with open("/proc/cpuinfo") as f:
            return f.read()
    except OSError:
        return ""
