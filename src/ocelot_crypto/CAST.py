"""CAST-128 with all 16 rounds: keys of 11 bytes or more; the first 16 are used.

new(key, mode, IV=None) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call; IV is needed in CBC and CFB mode.
"""

from ocelot_crypto._modes import MODE_CBC, MODE_CFB, MODE_ECB
from ocelot_crypto._native import CASTCipher as new

block_size = 8
key_size = 0

__all__ = ["new", "MODE_ECB", "MODE_CBC", "MODE_CFB", "block_size", "key_size"]
