"""Configuring the build against a libcrypto without its low-level interface
stops at once, with a message that names what is missing."""
import glob
import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


def system_openssl():
    """The installed OpenSSL headers (with the multiarch configuration.h) and libcrypto.so."""
    headers = next((d for d in ("/usr/include/openssl", "/usr/local/include/openssl")
                    if os.path.exists(os.path.join(d, "des.h"))), None)
    # Debian keeps configuration.h in the multiarch directory.
    multiarch = sysconfig.get_config_var("MULTIARCH") or ""
    configs = [p for p in (f"/usr/include/{multiarch}/openssl/configuration.h", f"{headers}/configuration.h")
               if os.path.exists(p)]
    libs = [p for p in glob.glob("/usr/lib/*/libcrypto.so") + glob.glob("/usr/lib*/libcrypto.so") if os.path.exists(p)]
    if not headers or not configs or not libs:
        pytest.skip("no OpenSSL development files to copy")
    return headers, configs[0], libs[0]


def test_libcrypto_without_the_low_level_interface_is_refused(tmp_path):
    cmake = shutil.which("cmake")
    if not cmake:
        pytest.skip("cmake is not installed")
    if not (ROOT / "CMakeLists.txt").exists():
        pytest.skip("needs the source tree")
    headers, config, lib = system_openssl()
    # The headers of a libcrypto built with no-deprecated: the same files, with
    # the configuration saying so, which hides every deprecated declaration.
    prefix = tmp_path / "openssl"
    shutil.copytree(headers, prefix / "include/openssl")
    shutil.copytree(os.path.dirname(config), prefix / "include/openssl", dirs_exist_ok=True)
    text = pathlib.Path(config).read_text()
    (prefix / "include/openssl/configuration.h").write_text(
        text.replace("#", "# define OPENSSL_NO_DEPRECATED\n#", 1))
    (prefix / "lib").mkdir()
    (prefix / "lib/libcrypto.so").symlink_to(lib)

    result = subprocess.run([cmake, "-S", str(ROOT), "-B", str(tmp_path / "build"), f"-DOPENSSL_ROOT_DIR={prefix}",
                             f"-DPython_EXECUTABLE={sys.executable}"],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode != 0
    message = " ".join(result.stderr.split())
    assert "lacks its low-level cipher and digest interface" in message, result.stderr
    for symbol in ("DES_is_weak_key", "RC4_set_key", "MD5_Init", "SHA1_Init"):
        assert symbol in message
    # RIPEMD-160 is the module's own: a libcrypto without it would do.
    assert "RIPEMD160" not in message
