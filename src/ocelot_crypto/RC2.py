"""RC2: keys of any length from 1 byte (the first 128 are used), and an
effective key length of 1 to 1024 bits (RFC 2268), 1024 unless given.

new(key, mode, IV=None, effective_keylen=1024) gives a cipher object with
encrypt(data) and decrypt(data), which chain from call to call (the modes and
their parameters are below).

pycryptodome takes effective_keylen from 40 bits only; here every length RFC
2268 defines is taken, as old data may use one below 40.
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import RC2Cipher as _RC2Cipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _RC2Cipher

block_size = 8
key_size = 0
