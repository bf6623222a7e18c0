"""The module's face: its function names, its constants and what is exported."""
import shutil
import subprocess

import pytest

import Ocelot

HASHES = ["RIPEMDHash", "SHAHash", "MD5Hash", "MD2Hash"]
BLOCK_CIPHERS = ["CASTCipher", "DES3Cipher", "DESCipher", "IDEACipher", "BlowfishCipher", "RC5Cipher", "RC2Cipher"]


def expected_functions():
    names = {"str2hex", "hex2str"}
    for h in HASHES:
        names |= {f"{h}_{op}" for op in ("hexdigest", "digest", "setstate", "getstate", "update")} | {f"new_{h}"}
    names |= {f"Hash_{op}" for op in ("hexdigest", "digest", "setstate", "getstate", "update")}
    names |= {"new_Hash", "delete_Hash"}
    for c in BLOCK_CIPHERS + ["BlockCipher"]:
        names |= {f"{c}_{op}" for op in ("getmode", "reinit", "decrypt", "encrypt")} | {f"new_{c}"}
    for c in ("DESCipher", "DES3Cipher"):
        names |= {f"{c}_isWeak", f"delete_{c}"}
    names |= {f"RC4Cipher_{op}" for op in ("getmode", "decrypt", "encrypt")} | {"new_RC4Cipher"}
    names |= {f"StreamCipher_{op}" for op in ("getmode", "decrypt", "encrypt")}
    names |= {"new_StreamCipher", "delete_StreamCipher"}
    return names


def public_names():
    return [n for n in vars(Ocelot) if not n.startswith("__")]


def test_exactly_the_published_functions():
    functions = {n for n in public_names() if callable(getattr(Ocelot, n))}
    assert functions == expected_functions()


@pytest.mark.parametrize("absent", ["RC4Cipher_reinit", "delete_RC2Cipher", "delete_MD5Hash", "delete_BlockCipher"])
def test_functions_that_do_not_exist(absent):
    assert not hasattr(Ocelot, absent)


def test_constants_in_published_order():
    constants = [(n, getattr(Ocelot, n)) for n in public_names() if isinstance(getattr(Ocelot, n), int)]
    sizes = []
    for c, block, key in [
        ("StreamCipher", 1, 0), ("BlockCipher", 8, 0), ("RC2Cipher", 8, 0), ("RC4Cipher", 1, 0),
        ("RC5Cipher", 8, 0), ("BlowfishCipher", 8, 0), ("IDEACipher", 8, 16), ("DESCipher", 8, 8),
        ("DES3Cipher", 8, 16), ("CASTCipher", 8, 0),
    ]:
        pair = [(f"{c}_blocksize", block), (f"{c}_keysize", key)]
        # the three fixed-key ciphers have always listed their key size first
        sizes += pair[::-1] if c in ("IDEACipher", "DESCipher", "DES3Cipher") else pair
    digests = [("Hash_digestsize", 16), ("MD2Hash_digestsize", 16), ("MD5Hash_digestsize", 16),
               ("SHAHash_digestsize", 20), ("RIPEMDHash_digestsize", 20)]
    assert constants == [("ECB", 1), ("CBC", 2), ("CFB", 3), ("BLOCK_SIZE", 8)] + sizes + digests
    assert all(type(v) is int for _, v in constants)


def test_only_the_init_function_is_exported():
    nm = shutil.which("nm")
    if not nm:
        pytest.skip("nm is not installed")
    out = subprocess.run([nm, "-D", "--defined-only", Ocelot.__file__], capture_output=True, text=True, check=True)
    symbols = {line.split()[-1] for line in out.stdout.splitlines() if line.strip()}
    assert symbols == {"PyInit_Ocelot"}


def test_positional_arguments_only():
    h = Ocelot.new_MD5Hash(b"")
    with pytest.raises(TypeError):
        Ocelot.MD5Hash_update(h, data=b"x")
    with pytest.raises(TypeError):
        Ocelot.new_MD5Hash(data=b"x")
    Ocelot.delete_Hash(h)
