"""The build needs no libcrypto: configuring succeeds with CMake forbidden
to find OpenSSL, and neither built extension module depends on it."""
import pathlib
import shutil
import subprocess
import sys

import pytest

import Ocelot
import ocelot_crypto._native

ROOT = pathlib.Path(__file__).resolve().parent.parent


def test_configuring_does_not_look_for_openssl(tmp_path):
    cmake = shutil.which("cmake")
    if not cmake:
        pytest.skip("cmake is not installed")
    if not (ROOT / "CMakeLists.txt").exists():
        pytest.skip("needs the source tree")
    # A find_package(OpenSSL REQUIRED) anywhere would stop the configure here.
    result = subprocess.run([cmake, "-S", str(ROOT), "-B", str(tmp_path / "build"),
                             "-DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON", f"-DPython_EXECUTABLE={sys.executable}"],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    assert "OPENSSL_CRYPTO_LIBRARY" not in (tmp_path / "build/CMakeCache.txt").read_text()


@pytest.mark.parametrize("module", [Ocelot, ocelot_crypto._native], ids=["Ocelot", "_native"])
def test_the_extension_modules_need_no_libcrypto(module):
    readelf = shutil.which("readelf")
    if not readelf:
        pytest.skip("readelf is not installed")
    dynamic = subprocess.run([readelf, "-d", module.__file__], capture_output=True, text=True, timeout=60, check=True)
    needed = [line for line in dynamic.stdout.splitlines() if "(NEEDED)" in line]
    assert needed, dynamic.stdout   # a module that needs nothing at all would be a surprise: libc at least
    assert not [line for line in needed if "libcrypto" in line or "libssl" in line], needed
