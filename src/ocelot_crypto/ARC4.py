"""RC4: keys of any length from 1 byte.

new(key) gives a cipher object with encrypt(data) and decrypt(data), which are
the same operation; the keystream carries from call to call.
"""

from ocelot_crypto._modes import MODE_ECB
from ocelot_crypto._native import ARC4Cipher as new

block_size = 1
key_size = 0

__all__ = ["new", "MODE_ECB", "block_size", "key_size"]
