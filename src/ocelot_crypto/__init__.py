"""Ocelot's ciphers and digests as objects.

Digests follow hashlib's conventions and can be saved and resumed::

    h = ocelot_crypto.md5(b"first half")
    state = h.getstate()                     # fixed-layout bytes
    h2 = ocelot_crypto.from_state("md5", state)
    h2.update(b"second half")

Ciphers follow PEP 272: one module per cipher (Blowfish, CAST, DES, DES3,
DESX, IDEA, RC2, RC5, ARC4), each with new(key, mode, IV=None, ...) and the
constants MODE_ECB, MODE_CBC and MODE_CFB; the block ciphers also have
MODE_OFB, MODE_CTR and MODE_OPENPGP, with the usual Python cipher library's
parameters (iv, segment_size, nonce, initial_value). A CTR call that would
wrap the counter raises MessageTooLongError. Padding (PKCS#7, ANSI X.923,
ISO 7816-4) is in ocelot_crypto.padding, keys from passwords in ocelot_crypto.kdf.

Keys, IVs, data and state strings are bytes-like objects; str, int, float and
None are refused with TypeError.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Callable, Dict, Union

from ocelot_crypto._native import MessageTooLongError, __version__, from_state, md2, md4, md5, ripemd160, sha1
from ocelot_crypto import ARC4, CAST, DES, DES3, DESX, IDEA, RC2, RC5, Blowfish, kdf, padding

if TYPE_CHECKING:
    from typing_extensions import Buffer

_Hash = Union[md2, md4, md5, sha1, ripemd160]
_CONSTRUCTORS: Dict[str, Callable[..., _Hash]] = {
    "md2": md2, "md4": md4, "md5": md5, "sha1": sha1, "ripemd160": ripemd160,
}

#: The names new() and from_state() take.
algorithms_available = frozenset(_CONSTRUCTORS)


def new(name: str, data: Buffer = b"", **kwargs: Any) -> _Hash:
    """A new hash of the named algorithm ("md2", "md4", "md5", "sha1" or
    "ripemd160", in any case) that has absorbed data."""
    if not isinstance(name, str):
        raise TypeError(f"new() argument 'name' must be str, not {type(name).__name__}")
    try:
        constructor = _CONSTRUCTORS[name.lower()]
    except KeyError:
        raise ValueError(f"unsupported hash type {name}") from None
    return constructor(data, **kwargs)


__all__ = [
    "new", "md2", "md4", "md5", "sha1", "ripemd160", "algorithms_available", "from_state",
    "Blowfish", "CAST", "DES", "DES3", "DESX", "IDEA", "RC2", "RC5", "ARC4", "kdf", "padding",
    "MessageTooLongError",
]
