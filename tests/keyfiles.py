"""What the key file tests share: the openssl command with its legacy
provider, keys and a certificate made once per session, our command line,
and the faults a hostile file has."""

import os
import shutil
import subprocess
import sys

import pytest

OPENSSL = shutil.which("openssl")
# OpenSSL 3 keeps DES, RC2, RC4, Blowfish and CAST in the legacy provider.
LEGACY = ["-provider", "legacy", "-provider", "default"]
PASSWORD = "pw-\u00e9t\u00e9"   # not ASCII: the password reaches PKCS#12 as a BMPString from its UTF-8


def openssl(*args, input=None, check=True):
    proc = subprocess.run([OPENSSL, *args], input=input, capture_output=True, timeout=60)
    if check and proc.returncode:
        raise AssertionError(f"openssl {' '.join(args)}: {proc.stderr.decode(errors='replace')}")
    return proc


def _legacy_works():
    if not OPENSSL:
        return False
    proc = subprocess.run([OPENSSL, "enc", *LEGACY, "-des-cbc", "-K", "00" * 8, "-iv", "00" * 8],
                          input=b"x", capture_output=True, timeout=60)
    return proc.returncode == 0


needs_openssl = pytest.mark.skipif(not _legacy_works(), reason="needs openssl with the legacy provider")


def ours(*args, input=b"", cwd=None, env=None):
    return subprocess.run([sys.executable, "-m", "ocelot_crypto", *args], input=input, capture_output=True,
                          timeout=60, cwd=cwd, env=env)


class Keys:
    """A directory with an RSA, an EC and a DSA key, each traditional and
    as `openssl pkcs8 -topk8 -nocrypt` prints it, and a certificate."""

    def __init__(self, directory):
        self.dir = directory
        self.traditional, self.pkcs8 = {}, {}
        made = {
            "rsa": ["genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"],
            "ec": ["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"],
            "dsa": ["genpkey", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024"],
        }
        for kind, command in made.items():
            path = str(directory / f"{kind}.pem")
            if kind == "dsa":   # DSA takes its parameters from a file of their own
                params = str(directory / "dsa-params.pem")
                openssl("genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
                        "-out", params)
                command = ["genpkey", "-paramfile", params]
            openssl(*command, "-out", path)
            self.traditional[kind] = openssl("pkey" if kind != "ec" else "ec", "-in", path,
                                             *(["-traditional"] if kind != "ec" else [])).stdout
            self.pkcs8[kind] = openssl("pkcs8", "-topk8", "-nocrypt", "-in", path).stdout
        self.rsa = str(directory / "rsa.pem")
        self.cert = str(directory / "cert.pem")
        openssl("req", "-x509", "-new", "-key", self.rsa, "-subj", "/CN=ocelot test", "-days", "30",
                "-out", self.cert)
        self.ca_key = str(directory / "ca.pem")
        self.ca = str(directory / "ca-cert.pem")
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", self.ca_key)
        openssl("req", "-x509", "-new", "-key", self.ca_key, "-subj", "/CN=ocelot ca", "-days", "30", "-out", self.ca)


@pytest.fixture(scope="session")
def keys(tmp_path_factory):
    if not _legacy_works():
        pytest.skip("needs openssl with the legacy provider")
    return Keys(tmp_path_factory.mktemp("keys"))


def pem_blocks(text):
    """The PEM blocks of text, in order, each from its BEGIN line to its END line."""
    blocks, current = [], None
    for line in text.splitlines(keepends=True):
        if line.startswith(b"-----BEGIN "):
            current = [line]
        elif current is not None:
            current.append(line)
            if line.startswith(b"-----END "):
                blocks.append(b"".join(current))
                current = None
    return blocks


def _der_length_offset(der):
    """Where the outer SEQUENCE's length field is, and how many bytes it has."""
    first = der[1]
    return (1, 1) if first < 0x80 else (2, first & 0x7F)


def faulty(der, fault, flip_at=-5):
    """der with one fault: cut in half, the byte at flip_at flipped (in the
    last block by default), or an outer length one past the end."""
    if fault == "truncated":
        return der[:len(der) // 2]
    if fault == "flipped":
        data = bytearray(der)
        data[flip_at] ^= 0x40
        return bytes(data)
    if fault == "long":
        at, size = _der_length_offset(der)
        length = int.from_bytes(der[at:at + size], "big") + 1
        if size == 1 and der[1] < 0x80:
            return der[:1] + bytes((length,)) + der[2:]
        return der[:at] + length.to_bytes(size, "big") + der[at + size:]
    raise ValueError(fault)


def assert_refused(proc, out_path, input_path, before):
    """A clear one-line error, a failing status, no output file, the input untouched."""
    assert proc.returncode == 1, proc
    lines = proc.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith("ocelot_crypto: "), proc.stderr
    assert "Traceback" not in lines[0] and "unexpected error" not in lines[0], lines[0]
    assert proc.stdout == b""
    assert not os.path.exists(out_path)
    assert open(input_path, "rb").read() == before
    assert not [n for n in os.listdir(os.path.dirname(out_path)) if n.startswith(".ocelot-")]
    return lines[0]
