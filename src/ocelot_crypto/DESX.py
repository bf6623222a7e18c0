"""DESX: DES between two whitening keys. Keys of 24 bytes: the DES key K, then
K1, XORed into each block before DES, then K2, XORed into its result (the
layout of openssl's desx-cbc).

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import DESXCipher as _DESXCipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _DESXCipher

block_size = 8
key_size = 24
