"""The registry's own promises, checked in C++ where Python cannot reach them."""
import pathlib
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


def test_registry_checks(tmp_path):
    compiler = shutil.which("g++") or shutil.which("c++")
    if not compiler:
        pytest.skip("no C++ compiler")
    program = tmp_path / "registry_check"
    subprocess.run([compiler, "-std=c++20", "-O1", "-Wall", "-Wextra", "-Werror", f"-I{ROOT}",
                    str(ROOT / "tests/native/registry_check.cpp"), str(ROOT / "module/registry.cpp"),
                    str(ROOT / "module/registrations.cpp"), "-o", str(program)], check=True, timeout=120)
    result = subprocess.run([str(program)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "registry checks passed" in result.stdout
