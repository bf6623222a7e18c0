"""Password-based decryption for the encrypted key formats: the PBES1 schemes
of PKCS#5 (RFC 8018, section 6.1), the PBE schemes of PKCS#12 (RFC 7292,
Appendix C) and PBES2 with PBKDF2 (RFC 8018, section 6.2) over the CBC
ciphers this package has.

Every failure is a ValueError, as pycryptodome's key readers raise: a scheme
or cipher not taken here says which one, and a wrong password or damaged data
says "wrong password or corrupt data", the one thing a caller can act on.
"""

from __future__ import annotations

from typing import Optional

# asn1crypto for the ASN.1: pkcs8.py says why.
from asn1crypto import algos, core  # type: ignore[import-untyped]

from ocelot_crypto import ARC4, CAST, DES, DES3, RC2, Blowfish, kdf
from ocelot_crypto._modes import MODE_CBC
from ocelot_crypto.padding import unpad

BAD_DECRYPT = "wrong password or corrupt data"


class Refused(ValueError):
    """A refusal worded here, which a caller passes on as it is; any other
    error from reading the structures means they are malformed."""

_PKCS5 = "1.2.840.113549.1.5."
_PKCS12_PBE = "1.2.840.113549.1.12.1."

# PBES1: hash for PBKDF1, then DES or RC2 with a 64-bit key (and 64 effective bits).
_PBES1 = {
    _PKCS5 + "1": ("md2", DES, "pbeWithMD2AndDES-CBC"),
    _PKCS5 + "3": ("md5", DES, "pbeWithMD5AndDES-CBC"),
    _PKCS5 + "4": ("md2", RC2, "pbeWithMD2AndRC2-CBC"),
    _PKCS5 + "6": ("md5", RC2, "pbeWithMD5AndRC2-CBC"),
    _PKCS5 + "10": ("sha1", DES, "pbeWithSHA1AndDES-CBC"),
    _PKCS5 + "11": ("sha1", RC2, "pbeWithSHA1AndRC2-CBC"),
}

# PKCS#12: cipher and key length in bytes; RC2's effective bits are the key's bits.
_PKCS12 = {
    _PKCS12_PBE + "1": (ARC4, 16, "pbeWithSHAAnd128BitRC4"),
    _PKCS12_PBE + "2": (ARC4, 5, "pbeWithSHAAnd40BitRC4"),
    _PKCS12_PBE + "3": (DES3, 24, "pbeWithSHAAnd3-KeyTripleDES-CBC"),
    _PKCS12_PBE + "4": (DES3, 16, "pbeWithSHAAnd2-KeyTripleDES-CBC"),
    _PKCS12_PBE + "5": (RC2, 16, "pbeWithSHAAnd128BitRC2-CBC"),
    _PKCS12_PBE + "6": (RC2, 5, "pbewithSHAAnd40BitRC2-CBC"),
}

_PBES2 = _PKCS5 + "13"
_PBKDF2 = _PKCS5 + "12"

# PBES2's ciphers by the OIDs openssl writes, with the key length used when
# PBKDF2's parameters give none (openssl leaves it out for Blowfish and CAST5,
# whose default it is).
_PBES2_CIPHERS = {
    "1.3.14.3.2.7": (DES, 8, "des-cbc"),
    "1.2.840.113549.3.7": (DES3, 24, "des-ede3-cbc"),
    "1.2.840.113549.3.2": (RC2, 16, "rc2-cbc"),
    "1.3.6.1.4.1.3029.1.2": (Blowfish, 16, "bf-cbc"),
    "1.2.840.113533.7.66.10": (CAST, 16, "cast5-cbc"),
}

# Named only to be refused by name.
_KNOWN_ELSEWHERE = {
    "2.16.840.1.101.3.4.1.2": "aes-128-cbc",
    "2.16.840.1.101.3.4.1.22": "aes-192-cbc",
    "2.16.840.1.101.3.4.1.42": "aes-256-cbc",
    "1.2.840.113549.3.9": "rc5-cbc",
    "1.3.6.1.4.1.11591.4.11": "scrypt",
}

_PRFS = {
    "1.2.840.113549.2.7": "sha1",
    "1.2.840.113549.2.8": "sha224",
    "1.2.840.113549.2.9": "sha256",
    "1.2.840.113549.2.10": "sha384",
    "1.2.840.113549.2.11": "sha512",
    "1.2.840.113549.2.12": "sha512_224",
    "1.2.840.113549.2.13": "sha512_256",
}

# RFC 8018, Appendix B.2.3: rc2ParameterVersion for the three common
# effective lengths; 256 and above is the length itself.
_RC2_VERSIONS = {160: 40, 120: 64, 58: 128}
# The length an RC2-CBC parameter without a version stands for (RFC 8018, B.2.3).
_RC2_NO_VERSION_BITS = 32

# A count past this is not a key anyone made: deriving it would only stall the reader.
MAX_ITERATIONS = 1 << 24


def _name(oid):
    return _KNOWN_ELSEWHERE.get(oid, oid)


def _iterations(value):
    if not 1 <= value <= MAX_ITERATIONS:
        raise Refused(f"an iteration count of {value} (1 to {MAX_ITERATIONS} are taken)")
    return value


def pkcs12_password(password: bytes) -> bytes:
    """The BMPString PKCS#12 derives its keys from, terminator included, as
    openssl makes it from a password's bytes: UTF-8 as the characters it
    encodes, any other bytes one character each."""
    try:
        return password.decode("utf-8").encode("utf-16-be") + b"\0\0"
    except UnicodeDecodeError:
        return b"".join(b"\0" + bytes((c,)) for c in password) + b"\0\0"


def _decrypt_cbc(module, key, iv, data, **extra):
    if len(iv) != 8:
        raise Refused(f"an IV of {len(iv)} bytes, not 8")
    if not data or len(data) % 8:
        raise Refused(BAD_DECRYPT)
    plain = module.new(key, MODE_CBC, iv, **extra).decrypt(data)
    try:
        return unpad(plain, 8)
    except ValueError:
        raise Refused(BAD_DECRYPT) from None


def _pbes1(oid, params, data, password):
    hash_name, module, _ = _PBES1[oid]
    params = algos.Pbes1Params.load(params.dump())
    salt, count = params["salt"].native, _iterations(params["iterations"].native)
    if len(salt) != 8:
        raise Refused(f"a PBES1 salt of {len(salt)} bytes, not 8")
    derived = kdf.pbkdf1(password, salt, 16, count, hash=hash_name)
    extra = {"effective_keylen": 64} if module is RC2 else {}
    return _decrypt_cbc(module, derived[:8], derived[8:], data, **extra)


def _pkcs12(oid, params, data, bmp_password):
    module, key_size, _ = _PKCS12[oid]
    params = algos.Pbes1Params.load(params.dump())
    salt, count = params["salt"].native, _iterations(params["iterations"].native)
    key = kdf.pkcs12_kdf(bmp_password, salt, kdf.PKCS12_KEY, count, key_size)
    if module is ARC4:
        return ARC4.new(key).decrypt(data)
    iv = kdf.pkcs12_kdf(bmp_password, salt, kdf.PKCS12_IV, count, 8)
    extra = {"effective_keylen": 8 * key_size} if module is RC2 else {}
    return _decrypt_cbc(module, key, iv, data, **extra)


def _rc2_parameters(params):
    """RC2-CBC's (effective bits, IV): a SEQUENCE of an optional version and the IV."""
    parsed = algos.Rc2Params.load(params.dump())
    version = parsed["rc2_parameter_version"].native
    if version is None:
        bits = _RC2_NO_VERSION_BITS
    elif version >= 256:
        bits = version
    elif version in _RC2_VERSIONS:
        bits = _RC2_VERSIONS[version]
    else:
        raise Refused(f"an RC2 parameter version of {version}, which RFC 8018 gives no key length")
    if bits > 1024:
        raise Refused(f"an RC2 parameter version of {version}: more than 1024 effective bits")
    return bits, parsed["iv"].native


def _pbes2(params, data, password):
    params = algos.Pbes2Params.load(params.dump())
    derivation = params["key_derivation_func"]
    kdf_oid = derivation["algorithm"].dotted
    if kdf_oid != _PBKDF2:
        raise Refused(f"unsupported key derivation {_name(kdf_oid)}")
    pbkdf2 = algos.Pbkdf2Params.load(derivation["parameters"].dump())
    if pbkdf2["salt"].name != "specified":
        raise Refused("unsupported PBKDF2 salt: only a specified salt is taken")
    salt = pbkdf2["salt"].chosen.native
    count = _iterations(pbkdf2["iteration_count"].native)
    prf_oid = pbkdf2["prf"]["algorithm"].dotted
    if prf_oid not in _PRFS:
        raise Refused(f"unsupported PBKDF2 PRF {prf_oid}")
    scheme = params["encryption_scheme"]
    cipher_oid = scheme["algorithm"].dotted
    if cipher_oid not in _PBES2_CIPHERS:
        raise Refused(f"unsupported cipher {_name(cipher_oid)}")
    module, default_size, _ = _PBES2_CIPHERS[cipher_oid]
    key_size = pbkdf2["key_length"].native
    if key_size is None:
        key_size = default_size
    if module is DES3 and key_size != 24 or module is DES and key_size != 8 or not 1 <= key_size <= 128:
        raise Refused(f"a key length of {key_size} bytes for {_PBES2_CIPHERS[cipher_oid][2]}")
    extra = {}
    if module is RC2:
        extra["effective_keylen"], iv = _rc2_parameters(scheme["parameters"])
    else:
        iv = core.OctetString.load(scheme["parameters"].dump()).native
    if module is CAST and not 5 <= key_size <= 16:
        raise Refused(f"a key length of {key_size} bytes for cast5-cbc (5 to 16 are taken)")
    key = kdf.pbkdf2_hmac(_PRFS[prf_oid], password, salt, count, key_size)
    return _decrypt_cbc(module, key, iv, data, **extra)


def decrypt(algorithm: algos.EncryptionAlgorithm, data: bytes, password: bytes,
            bmp_password: Optional[bytes] = None) -> bytes:
    """data decrypted by the scheme and parameters of the AlgorithmIdentifier.
    PKCS#12's schemes derive from bmp_password, or when it is None from the
    BMPString of password."""
    oid = algorithm["algorithm"].dotted
    params = algorithm["parameters"]
    if oid in _PBES1:
        return _pbes1(oid, params, data, password)
    if oid in _PKCS12:
        return _pkcs12(oid, params, data, pkcs12_password(password) if bmp_password is None else bmp_password)
    if oid == _PBES2:
        return _pbes2(params, data, password)
    raise Refused(f"unsupported encryption scheme {_name(oid)}")


def scheme_name(algorithm: algos.EncryptionAlgorithm) -> str:
    oid = algorithm["algorithm"].dotted
    for table in (_PBES1, _PKCS12):
        if oid in table:
            return table[oid][-1]
    return "PBES2" if oid == _PBES2 else _name(oid)
