"""Key and IV from a password, as `openssl enc` makes them.

bytes_to_key is OpenSSL's EVP_BytesToKey with one iteration, the way every
`openssl enc` file without -pbkdf2 was made: D1 = H(password + salt),
Di = H(D(i-1) + password + salt), concatenated until key and IV are covered.
pbkdf2 is PBKDF2-HMAC over the same digest (-pbkdf2, -iter).
"""

import hashlib

SALT_MAGIC = b"Salted__"
SALT_SIZE = 8
PBKDF2_DEFAULT_ITERATIONS = 10000   # openssl enc's, when -pbkdf2 is given without -iter


def bytes_to_key(digest, password, salt, key_size, iv_size):
    derived = b""
    block = b""
    while len(derived) < key_size + iv_size:
        block = hashlib.new(digest, block + password + salt).digest()
        derived += block
    return derived[:key_size], derived[key_size : key_size + iv_size]


def pbkdf2(digest, password, salt, iterations, key_size, iv_size):
    derived = hashlib.pbkdf2_hmac(digest, password, salt, iterations, key_size + iv_size)
    return derived[:key_size], derived[key_size:]
