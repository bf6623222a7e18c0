"""PKCS#12 (RFC 7292) files opened with their password: the MAC checked, the
encrypted SafeContents and the shrouded key bags decrypted.

load(data, passphrase) gives a PKCS12 with keys (PrivateKeyInfo DER, as
ocelot_crypto.pkcs8.decrypt gives them), certificates (X.509 DER) and items,
both in the order of the file as ("key", der) and ("certificate", der).

The MAC is HMAC with a digest hashlib has (SHA-1, SHA-2) over a key from
PKCS#12's derivation; a file without a MAC is read unchecked, as openssl
reads it. The encryption schemes are pkcs8's: PKCS#12's PBE, PKCS#5's PBES1
and PBES2. An empty passphrase is tried as the empty BMPString and as no
password at all, as openssl tries both.

A wrong password (the MAC does not match), damaged data and an unsupported
scheme raise ValueError.
"""

from __future__ import annotations

import hashlib
import hmac
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

# asn1crypto for the ASN.1: pkcs8.py says why.
from asn1crypto import pkcs12  # type: ignore[import-untyped]

from ocelot_crypto import _pbe, kdf, pkcs8
from ocelot_crypto._pbe import Refused
from ocelot_crypto.pkcs8 import _MALFORMED, Passphrase, _malformed

MAC_FAILURE = "MAC verification failed: wrong password or corrupt data"

# Safe contents within safe contents: a file nesting them deeper is not one anyone wrote.
_MAX_NESTING = 8


@dataclass
class PKCS12:
    keys: List[bytes] = field(default_factory=list)
    certificates: List[bytes] = field(default_factory=list)
    items: List[Tuple[str, bytes]] = field(default_factory=list)

    def _add(self, kind, der):
        (self.keys if kind == "key" else self.certificates).append(der)
        self.items.append((kind, der))


def _check_mac(pfx, content: bytes, bmp_password: bytes) -> bool:
    mac_data = pfx["mac_data"]
    digest_name = mac_data["mac"]["digest_algorithm"]["algorithm"].native
    try:
        hashlib.new(digest_name)
    except (ValueError, TypeError):
        raise Refused(f"unsupported MAC digest {digest_name}") from None
    salt = mac_data["mac_salt"].native
    iterations = mac_data["iterations"].native
    if not 1 <= iterations <= _pbe.MAX_ITERATIONS:
        raise Refused(f"a MAC iteration count of {iterations} (1 to {_pbe.MAX_ITERATIONS} are taken)")
    size = hashlib.new(digest_name).digest_size
    key = kdf.pkcs12_kdf(bmp_password, salt, kdf.PKCS12_MAC, iterations, size, hash=digest_name)
    return hmac.compare_digest(hmac.new(key, content, digest_name).digest(), mac_data["mac"]["digest"].native)


def _read_bags(contents, password: bytes, bmp_password: bytes, out: PKCS12, depth=0):
    if depth > _MAX_NESTING:
        raise Refused("safe contents nested too deep")
    for bag in contents:
        bag_id = bag["bag_id"].native
        if bag_id == "key_bag":
            out._add("key", pkcs8.check_private_key_info(bag["bag_value"].untag().dump(), decrypted=False))
        elif bag_id == "pkcs8_shrouded_key_bag":
            out._add("key", pkcs8.decrypt_info(bag["bag_value"].untag().dump(), password, bmp_password))
        elif bag_id == "cert_bag":
            cert_bag = bag["bag_value"]
            if cert_bag["cert_id"].native == "x509":   # as openssl, the other kinds are passed over
                out._add("certificate", cert_bag["cert_value"].parsed.dump())
        elif bag_id == "safe_contents":
            _read_bags(bag["bag_value"], password, bmp_password, out, depth + 1)
        # CRL, secret and unknown bags hold neither keys nor certificates: passed over, as openssl does


def _safe_contents(info, password: bytes, bmp_password: bytes):
    kind = info["content_type"].native
    if kind == "data":
        return pkcs12.SafeContents.load(info["content"].native, strict=True)
    if kind == "encrypted_data":
        encrypted = info["content"]["encrypted_content_info"]
        data = encrypted["encrypted_content"].native
        if data is None:
            raise Refused("encrypted contents without their data")
        plain = _pbe.decrypt(encrypted["content_encryption_algorithm"], data, password, bmp_password)
        try:
            contents = pkcs12.SafeContents.load(plain, strict=True)
            contents.native
            return contents
        except _MALFORMED:   # what an RC4 key from a wrong password gives
            raise Refused(_pbe.BAD_DECRYPT) from None
    raise Refused(f"unsupported PKCS#12 contents {kind} (only password-protected contents are read)")


def _open(data: bytes, password: bytes) -> PKCS12:
    pfx = pkcs12.Pfx.load(data, strict=True)
    if pfx["version"].native != "v3":
        raise Refused(f"a PKCS#12 version of {pfx['version'].native}, not v3")
    if pfx["auth_safe"]["content_type"].native != "data":
        raise Refused("unsupported PKCS#12 file: its contents are signed, not protected by a password")
    content = pfx["auth_safe"]["content"].native
    pfx.authenticated_safe.native   # the whole outer structure read once, before any key is made
    if pfx["mac_data"].native is None:
        bmp = _pbe.pkcs12_password(password)
    else:
        # An empty password is the empty BMPString (two zero bytes) to some
        # writers and no bytes at all to others.
        candidates = [_pbe.pkcs12_password(password)] + ([b""] if not password else [])
        for bmp in candidates:
            if _check_mac(pfx, content, bmp):
                break
        else:
            raise Refused(MAC_FAILURE)
    out = PKCS12()
    for info in pfx.authenticated_safe:
        _read_bags(_safe_contents(info, password, bmp), password, bmp, out)
    return out


def load(data: bytes, passphrase: Optional[Passphrase] = None) -> PKCS12:
    """The keys and certificates of a PKCS#12 file's DER."""
    data = pkcs8._data(data)
    password = pkcs8._bytes(passphrase) or b""
    try:
        return _open(data, password)
    except Refused:
        raise
    except _MALFORMED as e:
        raise _malformed("PKCS#12 file", e) from None
