"""CAST-128 (RFC 2144): keys of 5 to 16 bytes, padded with zeros to 16; up to
10 bytes (80 bits) it runs 12 rounds, above that 16. Longer keys are taken
too, and only their first 16 bytes used, where pycryptodome refuses them.

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import CASTCipher as _CASTCipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _CASTCipher

block_size = 8
key_size = range(5, 17)
