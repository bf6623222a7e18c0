// OpenSSL 3 marks its low-level cipher interface deprecated. The module
// takes RC4's stream and the DES weak-key test from it (the block ciphers are
// its own), and the native checks use the library's block ciphers as their
// reference, so the deprecation is silenced here, once, for every file that
// reaches it.
#pragma once
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/des.h>
#include <openssl/rc2.h>
#include <openssl/rc4.h>
