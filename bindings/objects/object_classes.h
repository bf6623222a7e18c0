// The types of ocelot_crypto._native, written once: cipher_object.cpp and
// hash_object.cpp make one type per row, in the rows' order, and
// tools/gen_stubs.py writes the module's stub (src/ocelot_crypto/_native.pyi)
// from the same rows through tools/class_table.py. A new type is a row here,
// and a cipher's core header an include below (and, for a cipher, a module in
// src/ocelot_crypto/ that exports it as new).
//
//   HASH(name, core class, input block size, flat class)
//   CIPHER(type, module, core class, constructor, flat class)
//
// A hash's name is its type's and the one new() and from_state() take; its
// digest size is the core's. A cipher's type is ocelot_crypto.<module>.<type>;
// its constructor is one of cipher_object.cpp's argument readers:
// BlockArguments (key, mode, IV and the modes' keywords), Rc2Arguments and
// Rc5Arguments (the same with effective_keylen or rounds after IV) or
// StreamArguments (the key alone). The flat class is the row of the flat
// module's class table (bindings/flat/class_id.h) over the same algorithm,
// or none; the tests hold the two to the same sizes.
//
// The hash rows come first: the module adds its hash types, then its cipher
// types.
#pragma once
#include "ciphers/cipher_classes.h"
#include "ciphers/rc4/rc4.h"

#define OCELOT_OBJECT_CLASSES(CIPHER, HASH)                                               \
    HASH(md2, MD2Hash, 16, MD2Hash)                                                        \
    HASH(md4, MD4Hash, 64, none)                                                           \
    HASH(md5, MD5Hash, 64, MD5Hash)                                                        \
    HASH(sha1, SHAHash, 64, SHAHash)                                                       \
    HASH(ripemd160, RIPEMDHash, 64, RIPEMDHash)                                            \
    CIPHER(RC2Cipher, RC2, RC2Cipher, Rc2Arguments, RC2Cipher)                             \
    CIPHER(RC5Cipher, RC5, RC5Cipher, Rc5Arguments, RC5Cipher)                             \
    CIPHER(BlowfishCipher, Blowfish, BlowfishCipher, BlockArguments, BlowfishCipher)       \
    CIPHER(IDEACipher, IDEA, IDEACipher, BlockArguments, IDEACipher)                       \
    CIPHER(DESCipher, DES, DESCipher, BlockArguments, DESCipher)                           \
    /* two or three keys here, where the flat module's DES3 takes two */                  \
    CIPHER(DES3Cipher, DES3, TripleDESCipher, BlockArguments, DES3Cipher)                  \
    CIPHER(DESXCipher, DESX, DESXCipher, BlockArguments, none)                             \
    /* keys from 5 bytes here, where the flat module's CAST takes 11 */                   \
    CIPHER(CASTCipher, CAST, CASTShortKeyCipher, BlockArguments, CASTCipher)               \
    CIPHER(ARC4Cipher, ARC4, RC4Cipher, StreamArguments, RC4Cipher)
