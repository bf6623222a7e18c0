"""IDEA: keys of 16 bytes.

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import IDEACipher as _IDEACipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _IDEACipher

block_size = 8
key_size = 16
