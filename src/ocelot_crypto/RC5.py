"""RC5-32: keys of 1 to 255 bytes; 8, 12 (the default) or 16 rounds.

new(key, mode, IV=None, rounds=12) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import RC5Cipher as _RC5Cipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _RC5Cipher

block_size = 8
key_size = 0
