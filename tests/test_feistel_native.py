"""The module's Blowfish, CAST-128 and RC2 cores, checked in C++ against the
published known answers and against OpenSSL's functions (random keys, data
and block counts, both directions, in place and not), once on the SIMD path
the processor allows and once with OCELOT_PORTABLE=1."""
import os
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ["tests/native/feistel_check.cpp", "ciphers/blowfish_core.cpp", "ciphers/cast128_core.cpp",
           "ciphers/rc2_core.cpp", "ciphers/feistel_tables.cpp", "ciphers/cpu_features.cpp"]


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    compiler = shutil.which("g++") or shutil.which("c++")
    if not compiler:
        pytest.skip("no C++ compiler")
    target = tmp_path_factory.mktemp("feistel") / "feistel_check"
    subprocess.run([compiler, "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror", f"-I{ROOT}",
                    *[str(ROOT / s) for s in SOURCES], "-lcrypto", "-o", str(target)], check=True, timeout=120)
    return target


@pytest.mark.parametrize("portable", [False, True], ids=["dispatched", "portable"])
def test_feistel_cores(program, portable):
    env = dict(os.environ)
    env.pop("OCELOT_PORTABLE", None)
    if portable:
        env["OCELOT_PORTABLE"] = "1"
    result = subprocess.run([str(program), str(ROOT / "tests/vectors")], capture_output=True, text=True,
                            timeout=60, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "feistel checks passed" in result.stdout
