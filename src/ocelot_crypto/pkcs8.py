"""Encrypted private keys opened with their password: PKCS#8's
EncryptedPrivateKeyInfo (DER, or PEM "ENCRYPTED PRIVATE KEY") and the older
PEM keys with `Proc-Type: 4,ENCRYPTED` and `DEK-Info:` headers.

decrypt(data, passphrase) gives the key as PKCS#8 PrivateKeyInfo DER, what
`openssl pkcs8 -topk8 -nocrypt` prints: a traditional RSA, DSA or EC key is
wrapped with its algorithm identifier. to_pem(der) armours it as
"PRIVATE KEY". Keys that are not encrypted are taken too (passphrase None).

The schemes: PKCS#5's PBES1 (MD2, MD5 or SHA-1 with DES or 64-bit RC2),
PKCS#12's PBE (SHA-1 with 40- and 128-bit RC4 and RC2, two- and three-key
triple DES), and PBES2 with PBKDF2 (HMAC with SHA-1 or a SHA-2 digest) over
DES, triple DES, RC2, Blowfish and CAST5 in CBC mode. PEM headers: DES,
DES-EDE, DES-EDE3, BF, CAST5, IDEA and RC2 (128, 64 and 40 bits) in CBC, CFB
and OFB, their key made by EVP_BytesToKey with MD5 from the password and the
IV's first 8 bytes. AES and other ciphers this package does not have are
refused by name ("unsupported cipher aes-256-cbc").

A wrong password, damaged data and an unsupported scheme all raise
ValueError, as pycryptodome's key readers do.
"""

from __future__ import annotations

import binascii
from typing import Optional, Union

# asn1crypto, not pyasn1 with pyasn1-modules: one pure-Python package without
# dependencies that has every structure these formats need (PKCS#8 and the
# traditional RSA, DSA and EC keys, PKCS#12's bags, PKCS#5's and PKCS#12's
# algorithm parameters, the RC2 parameter), reads DER strictly, and wraps a
# traditional key in PrivateKeyInfo as openssl does.
from asn1crypto import core, keys, pem  # type: ignore[import-untyped]

from ocelot_crypto import CAST, DES, DES3, IDEA, RC2, Blowfish, _pbe, kdf
from ocelot_crypto._pbe import Refused
from ocelot_crypto._modes import MODE_CBC, MODE_CFB, MODE_OFB
from ocelot_crypto.padding import unpad

Passphrase = Union[bytes, bytearray, memoryview, str]

# Where asn1crypto finds an error in the structure it raises one of these.
_MALFORMED = (ValueError, TypeError, KeyError, IndexError, AttributeError, OverflowError)

_TRADITIONAL = {"RSA PRIVATE KEY": "rsa", "DSA PRIVATE KEY": "dsa", "EC PRIVATE KEY": "ec"}


def _dek_ciphers():
    table = {}
    families = [("DES", DES, 8, {}), ("DES-EDE", DES3, 16, {}), ("DES-EDE3", DES3, 24, {}),
                ("BF", Blowfish, 16, {}), ("CAST5", CAST, 16, {}), ("IDEA", IDEA, 16, {}),
                ("RC2", RC2, 16, {"effective_keylen": 128})]
    for prefix, module, key_size, extra in families:
        for suffix, mode in (("CBC", MODE_CBC), ("CFB", MODE_CFB), ("OFB", MODE_OFB)):
            table[f"{prefix}-{suffix}"] = (module, mode, key_size, extra)
    for bits in (40, 64):
        table[f"RC2-{bits}-CBC"] = (RC2, MODE_CBC, bits // 8, {"effective_keylen": bits})
    return table


#: The DEK-Info cipher names read, each with (module, mode, key bytes, extra arguments).
DEK_CIPHERS = _dek_ciphers()


def _data(data) -> bytes:
    """A file's contents as bytes: bytes, bytearray or memoryview; anything else is a TypeError."""
    if isinstance(data, (bytearray, memoryview)):
        return bytes(data)
    if not isinstance(data, bytes):
        raise TypeError(f"data must be bytes, not {type(data).__name__}")
    return data


def _bytes(passphrase: Optional[Passphrase]) -> Optional[bytes]:
    if passphrase is None:
        return None
    if isinstance(passphrase, str):
        return passphrase.encode("utf-8")
    if isinstance(passphrase, (bytes, bytearray, memoryview)):
        return bytes(passphrase)
    raise TypeError(f"passphrase must be bytes or str, not {type(passphrase).__name__}")


def _malformed(what, error):
    # asn1crypto's messages run over several lines; the first says what was wrong.
    detail = str(error).strip().splitlines()
    return Refused(f"malformed {what}: {' '.join(detail[0].split()) if detail else type(error).__name__}")


def check_private_key_info(der: bytes, *, decrypted: bool) -> bytes:
    """der if it is one whole PrivateKeyInfo of an algorithm asn1crypto can read.

    Decrypted data that is not a key is what a wrong password gives when the
    cipher has no padding to check (RC4, CFB, OFB), so it is reported as such."""
    try:
        info = keys.PrivateKeyInfo.load(der, strict=True)
        info.native   # reads every field, the inner key too
        return der
    except _MALFORMED as e:
        if decrypted:
            raise Refused(_pbe.BAD_DECRYPT) from None
        raise _malformed("PrivateKeyInfo", e) from None


def decrypt_info(der: bytes, passphrase: bytes, bmp_passphrase: Optional[bytes] = None) -> bytes:
    """The PrivateKeyInfo DER an EncryptedPrivateKeyInfo's DER holds;
    bmp_passphrase, when given, is what PKCS#12's schemes derive from."""
    try:
        info = keys.EncryptedPrivateKeyInfo.load(der, strict=True)
        algorithm = info["encryption_algorithm"]
        algorithm["algorithm"].dotted
        data = info["encrypted_data"].native
    except _MALFORMED as e:
        raise _malformed("EncryptedPrivateKeyInfo", e) from None
    try:
        plain = _pbe.decrypt(algorithm, data, passphrase, bmp_passphrase)
    except _pbe.Refused:
        raise
    except _MALFORMED as e:
        raise _malformed("encryption parameters", e) from None
    return check_private_key_info(plain, decrypted=True)


def _wrap(der: bytes, kind: str, *, decrypted: bool) -> bytes:
    try:
        inner = {"rsa": keys.RSAPrivateKey, "dsa": keys.DSAPrivateKey, "ec": keys.ECPrivateKey}[kind].load(
            der, strict=True)
        inner.native
    except _MALFORMED as e:
        if decrypted:
            raise Refused(_pbe.BAD_DECRYPT) from None
        raise _malformed(f"{kind.upper()} private key", e) from None
    if kind == "ec" and inner["parameters"].native is None:
        raise Refused("an EC private key without its curve cannot be put in PrivateKeyInfo")
    return keys.PrivateKeyInfo.wrap(inner, kind).dump()


def _dek_decrypt(headers, body: bytes, passphrase: Optional[bytes]) -> bytes:
    if headers.get("Proc-Type", "").replace(" ", "") != "4,ENCRYPTED":
        raise Refused(f"a Proc-Type of {headers.get('Proc-Type')!r}, not 4,ENCRYPTED")
    name, _, iv_hex = headers.get("DEK-Info", "").partition(",")
    name = name.strip().upper()
    if not name:
        raise Refused("no DEK-Info header")
    if name not in DEK_CIPHERS:
        raise Refused(f"unsupported cipher {name}")
    module, mode, key_size, extra = DEK_CIPHERS[name]
    try:
        iv = binascii.unhexlify(iv_hex.strip())
    except (binascii.Error, ValueError):
        raise Refused(f"DEK-Info: the IV {iv_hex.strip()!r} is not hex") from None
    if len(iv) != 8:
        raise Refused(f"DEK-Info: an IV of {len(iv)} bytes, not 8")
    if passphrase is None:
        raise Refused("the key is encrypted: a passphrase is needed")
    key, _ = kdf.evp_bytes_to_key(passphrase, iv, key_size, 0, hash="md5")
    if mode == MODE_CBC:
        if not body or len(body) % 8:
            raise Refused(_pbe.BAD_DECRYPT)
        try:
            return unpad(module.new(key, mode, iv, **extra).decrypt(body), 8)
        except ValueError:
            raise Refused(_pbe.BAD_DECRYPT) from None
    return module.new(key, mode, iv, **extra).decrypt(body)


def _first_tag(der: bytes):
    try:
        outer = core.Sequence.load(der, strict=True)
        return outer[0].tag if len(outer) else None
    except _MALFORMED as e:
        raise _malformed("DER", e) from None


def _from_der(der: bytes, passphrase: Optional[bytes]) -> bytes:
    if _first_tag(der) == 2:   # an INTEGER first: the version of a PrivateKeyInfo, not encrypted
        return check_private_key_info(der, decrypted=False)
    if passphrase is None:
        raise Refused("the key is encrypted: a passphrase is needed")
    return decrypt_info(der, passphrase)


def decrypt(data: bytes, passphrase: Optional[Passphrase] = None) -> bytes:
    """The PrivateKeyInfo DER of an encrypted (or plain) private key in PEM or DER."""
    data = _data(data)
    password = _bytes(passphrase)
    try:
        return _decrypt(data, password)
    except Refused:
        raise
    except _MALFORMED as e:
        raise _malformed("private key", e) from None


def _decrypt(data: bytes, password: Optional[bytes]) -> bytes:
    if not pem.detect(data):
        return _from_der(data, password)
    try:
        kind, headers, body = pem.unarmor(data)
    except _MALFORMED as e:
        raise _malformed("PEM", e) from None
    if kind == "ENCRYPTED PRIVATE KEY":
        if password is None:
            raise Refused("the key is encrypted: a passphrase is needed")
        return decrypt_info(body, password)
    if kind == "PRIVATE KEY":
        return check_private_key_info(body, decrypted=False)
    if kind in _TRADITIONAL:
        if "DEK-Info" in headers or "Proc-Type" in headers:
            return _wrap(_dek_decrypt(headers, body, password), _TRADITIONAL[kind], decrypted=True)
        return _wrap(body, _TRADITIONAL[kind], decrypted=False)
    raise Refused(f"a PEM block of {kind!r}, not a private key")


def to_pem(der: bytes, kind: str = "PRIVATE KEY") -> bytes:
    """der armoured as openssl writes PEM: base64 in lines of 64 characters."""
    return pem.armor(kind, der)
