"""What is measured: every cipher and digest with the names each peer knows it by."""

from dataclasses import dataclass, field
from typing import Optional

MODES = ("ECB", "CBC", "CFB")

# Fixed, irregular key bytes: no DES weak key, and the two triple-DES halves
# differ (one peer refuses a key that collapses to single DES).
KEY = bytes((i * 37 + 11) & 0xFF for i in range(16))
IV = bytes(range(0xA0, 0xA8))


@dataclass(frozen=True)
class CipherCase:
    label: str
    ocelot: str                                # class name in the module's function names
    key: bytes
    rounds: Optional[int] = None               # the extra constructor argument of RC5
    pycryptodome: Optional[str] = None         # module under Crypto.Cipher
    pycryptodome_args: dict = field(default_factory=dict)
    cryptography: Optional[str] = None         # algorithm class name
    cryptography_key: Optional[bytes] = None   # where that class wants another spelling of the same key
    stream: bool = False

    @property
    def modes(self):
        return ("stream",) if self.stream else MODES


CIPHERS = [
    CipherCase("RC2", "RC2Cipher", KEY,
               pycryptodome="ARC2", pycryptodome_args={"effective_keylen": 1024}, cryptography="RC2"),
    CipherCase("Blowfish", "BlowfishCipher", KEY, pycryptodome="Blowfish", cryptography="Blowfish"),
    CipherCase("CAST-128", "CASTCipher", KEY, pycryptodome="CAST", cryptography="CAST5"),
    CipherCase("DES", "DESCipher", KEY[:8], pycryptodome="DES"),
    # Two-key EDE; spelled out as K1 K2 K1 for the peer that deprecates 16-byte keys.
    CipherCase("DES3 (2-key)", "DES3Cipher", KEY, pycryptodome="DES3",
               cryptography="TripleDES", cryptography_key=KEY + KEY[:8]),
    CipherCase("IDEA", "IDEACipher", KEY, cryptography="IDEA"),
    CipherCase("RC5-32/12", "RC5Cipher", KEY, rounds=12),
    CipherCase("RC4", "RC4Cipher", KEY, pycryptodome="ARC4", cryptography="ARC4", stream=True),
]


@dataclass(frozen=True)
class HashCase:
    label: str
    ocelot: str
    hashlib: Optional[str] = None
    pycryptodome: Optional[str] = None  # module under Crypto.Hash


HASHES = [
    HashCase("MD5", "MD5Hash", hashlib="md5", pycryptodome="MD5"),
    HashCase("SHA-1", "SHAHash", hashlib="sha1", pycryptodome="SHA1"),
    HashCase("RIPEMD-160", "RIPEMDHash", hashlib="ripemd160", pycryptodome="RIPEMD160"),
    HashCase("MD2", "MD2Hash", pycryptodome="MD2"),
]
