"""ocelot_crypto.pkcs12 and `python -m ocelot_crypto pkcs12 -nodes` against
files the real openssl exports under each PKCS#12 PBE scheme, PBES2 over our
ciphers and each MAC digest; the PEM blocks compared with what openssl
pkcs12 -nodes prints for the same file. Hostile files fail in one line."""

import os

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from keyfiles import LEGACY, PASSWORD, assert_refused, faulty, keys, needs_openssl, openssl, ours, pem_blocks  # noqa: F401
from ocelot_crypto import pkcs8, pkcs12

pytestmark = needs_openssl

# openssl pkcs12 -export's options for each case (a certificate chain of two where -certfile is given).
CASES = [
    ["-legacy"],
    ["-certpbe", "PBE-SHA1-RC4-128", "-keypbe", "PBE-SHA1-2DES"],
    ["-certpbe", "PBE-SHA1-RC2-128", "-keypbe", "PBE-SHA1-RC4-40", "-macalg", "sha256"],
    ["-certpbe", "PBE-SHA1-3DES", "-keypbe", "des-ede3-cbc", "-macalg", "sha512"],
    ["-certpbe", "bf-cbc", "-keypbe", "cast5-cbc", "-macalg", "sha384"],
    ["-certpbe", "NONE", "-keypbe", "NONE", "-macalg", "sha224"],
    ["-certpbe", "rc2-cbc", "-keypbe", "des-cbc", "-nomac"],
    ["-legacy", "-certfile", "CA"],
]


def _export(keys, path, options, password=PASSWORD):
    options = [keys.ca if o == "CA" else o for o in options]
    openssl("pkcs12", "-export", *LEGACY, "-in", keys.cert, "-inkey", keys.rsa, "-passout", f"pass:{password}",
            *options, "-out", path)


def _printed_by_openssl(path, password=PASSWORD):
    return pem_blocks(openssl("pkcs12", *LEGACY, "-in", path, "-passin", f"pass:{password}", "-nodes").stdout)


@pytest.mark.parametrize("options", CASES, ids=" ".join)
def test_files_of_openssl(keys, tmp_path, options):
    path = str(tmp_path / "file.p12")
    _export(keys, path, options)
    contents = pkcs12.load(open(path, "rb").read(), PASSWORD)
    ours_blocks = [pkcs8.to_pem(der, "PRIVATE KEY" if kind == "key" else "CERTIFICATE")
                   for kind, der in contents.items]
    assert ours_blocks == _printed_by_openssl(path)
    assert [pkcs8.to_pem(k) for k in contents.keys] == [keys.pkcs8["rsa"]]
    assert len(contents.certificates) == (2 if "-certfile" in options else 1)
    if "-nomac" not in options:
        with pytest.raises(ValueError, match="^MAC verification failed: wrong password or corrupt data$"):
            pkcs12.load(open(path, "rb").read(), "not " + PASSWORD)


def test_empty_password(keys, tmp_path):
    path = str(tmp_path / "file.p12")
    _export(keys, path, ["-legacy"], password="")
    contents = pkcs12.load(open(path, "rb").read(), "")
    assert [pkcs8.to_pem(k) for k in contents.keys] == [keys.pkcs8["rsa"]]
    assert pkcs12.load(open(path, "rb").read()).items == contents.items


def test_aes_is_refused_by_name(keys, tmp_path):
    path = str(tmp_path / "file.p12")
    _export(keys, path, [])   # openssl 3's default: PBES2 with AES-256-CBC
    with pytest.raises(ValueError, match="^unsupported cipher aes-256-cbc$"):
        pkcs12.load(open(path, "rb").read(), PASSWORD)


def test_command_line(keys, tmp_path):
    path = str(tmp_path / "file.p12")
    _export(keys, path, ["-legacy", "-certfile", "CA"], password="pw")
    expected = openssl("pkcs12", *LEGACY, "-in", path, "-passin", "pass:pw", "-nodes").stdout
    proc = ours("pkcs12", "-in", path, "-passin", "pass:pw", "-nodes")
    assert (proc.returncode, proc.stderr) == (0, b"")
    assert pem_blocks(proc.stdout) == pem_blocks(expected) and proc.stdout == b"".join(pem_blocks(expected))
    out = tmp_path / "out.pem"
    proc = ours("pkcs12", "-in", path, "-passin", "stdin", "-nodes", "-nocerts", "-out", str(out), input=b"pw\n")
    assert proc.returncode == 0 and out.read_bytes() == keys.pkcs8["rsa"]
    proc = ours("pkcs12", "-in", path, "-passin", "pass:pw", "-nodes", "-nokeys")
    assert pem_blocks(proc.stdout) == [b for b in pem_blocks(expected) if b"CERTIFICATE" in b]
    for args, message in [([], b"give -nodes"), (["-nodes"], b"give the file's password with -passin")]:
        proc = ours("pkcs12", "-in", path, *([] if args == ["-nodes"] else ["-passin", "pass:pw"]), *args)
        assert proc.returncode == 1 and message in proc.stderr and proc.stdout == b"", args


@pytest.fixture(scope="module")
def exported(keys, tmp_path_factory):
    path = str(tmp_path_factory.mktemp("p12") / "file.p12")
    _export(keys, path, ["-legacy"], password="pw")
    return open(path, "rb").read()


@pytest.mark.parametrize("fault", ["truncated", "flipped", "long", "password"])
def test_hostile_files_fail_in_one_line(exported, tmp_path, fault):
    bad = exported if fault == "password" else faulty(exported, fault)
    path, out = tmp_path / "in.p12", tmp_path / "out.pem"
    path.write_bytes(bad)
    proc = ours("pkcs12", "-in", str(path), "-passin", "pass:" + ("wrong" if fault == "password" else "pw"),
                "-nodes", "-out", str(out))
    line = assert_refused(proc, str(out), str(path), bad)
    if fault in ("password", "flipped"):   # the flipped byte is in the MAC's salt
        assert line.endswith("MAC verification failed: wrong password or corrupt data")


@pytest.fixture(scope="module")
def without_mac(keys, tmp_path_factory):
    path = str(tmp_path_factory.mktemp("nomac") / "file.p12")
    _export(keys, path, ["-legacy", "-nomac"], password="pw")
    return open(path, "rb").read()


@settings(max_examples=30, deadline=None)
@given(data=st.data())
def test_damaged_files_raise_value_error_only(without_mac, data):
    """Whatever a damaged file holds, the reader raises ValueError, never
    another exception; without a MAC to stop it first, the damage reaches the
    decryption and the bags, and what is read is well formed."""
    der = without_mac
    position = data.draw(st.integers(0, len(der) - 1))
    if data.draw(st.booleans()):
        damaged = der[:position] + bytes((der[position] ^ data.draw(st.integers(1, 255)),)) + der[position + 1:]
    else:
        damaged = der[:position]
    try:
        contents = pkcs12.load(damaged, "pw")
    except ValueError:
        return
    for der_key in contents.keys:
        assert pkcs8.check_private_key_info(der_key, decrypted=False) == der_key

