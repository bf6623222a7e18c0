"""Triple DES (EDE): keys of 16 bytes (K1, K2; K1 again for the third pass)
or 24 bytes (K1, K2, K3).

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call (the modes and their parameters
are below).

Unlike pycryptodome, a key that makes triple DES single DES (K1 == K2, or
K2 == K3) is accepted: data made with such keys is still around, and the
openssl command line accepts them too.
"""

from ocelot_crypto import _modes
from ocelot_crypto._modes import *  # noqa: F403  (the mode numbers, MODE_ECB and the rest)
from ocelot_crypto._native import DES3Cipher as _DES3Cipher

__doc__ = _modes.with_mode_parameters(__doc__)

new = _DES3Cipher

block_size = 8
key_size = (16, 24)
