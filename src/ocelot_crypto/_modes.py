"""The mode numbers every block cipher module shares (PEP 272's, and the
usual Python cipher library's for the modes PEP 272 does not name), and the
words each module's help gives to the modes' parameters. A new mode is a
number here and a sentence in PARAMETERS: every cipher module takes both."""

from typing import Optional

MODE_ECB = 1
MODE_CBC = 2
MODE_CFB = 3  # cipher feedback: segment_size 64 (the default), 8 or 1 bits
MODE_OFB = 5  # 64-bit output feedback
MODE_CTR = 6  # counter: nonce, then a big-endian counter
MODE_OPENPGP = 7  # OpenPGP's cipher feedback (RFC 4880, 13.9)

__all__ = ["MODE_ECB", "MODE_CBC", "MODE_CFB", "MODE_OFB", "MODE_CTR", "MODE_OPENPGP"]

PARAMETERS = """\
The modes: MODE_ECB, MODE_CBC, MODE_CFB, MODE_OFB, MODE_CTR and MODE_OPENPGP.
CBC, CFB and OFB take an 8-byte IV (also as iv=); CFB takes segment_size=64
(the default), 8 or 1; CTR takes nonce= (0 to 7 bytes) and initial_value=
(default 0); OpenPGP takes an 8-byte IV to encrypt or the 10-byte encrypted IV
to decrypt.
"""


def with_mode_parameters(doc: Optional[str]) -> str:
    """A cipher module's help, with the modes' paragraph after its own."""
    return (doc or "").rstrip("\n") + "\n\n" + PARAMETERS
