// libcrypto's low-level functions, which the native checks take as their
// oracle. OpenSSL 3 marks them deprecated; the module's own low-level
// headers silence that, so they come first.
#pragma once
#include "ciphers/lowlevel_ciphers.h"   // Blowfish, CAST, DES, RC2, RC4
#include "hashes/lowlevel_digests.h"    // MD5, SHA-1

#include <openssl/ripemd.h>
