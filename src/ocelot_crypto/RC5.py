"""RC5-32: keys of 1 to 255 bytes; 8, 12 (the default) or 16 rounds.

new(key, mode, IV=None, rounds=12) gives a cipher object with encrypt(data) and
decrypt(data), which chain from call to call; IV is needed in CBC and CFB mode.
"""

from ocelot_crypto._modes import MODE_CBC, MODE_CFB, MODE_ECB
from ocelot_crypto._native import RC5Cipher as new

block_size = 8
key_size = 0

__all__ = ["new", "MODE_ECB", "MODE_CBC", "MODE_CFB", "block_size", "key_size"]
