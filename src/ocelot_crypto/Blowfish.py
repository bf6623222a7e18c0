"""Blowfish: keys of any length from 1 byte; the first 72 bytes are used.

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import BlowfishCipher as _BlowfishCipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _BlowfishCipher

block_size = 8
key_size = 0
