"""DES: keys of 8 bytes; parity bits are ignored.

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import DESCipher as _DESCipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _DESCipher

block_size = 8
key_size = 8
