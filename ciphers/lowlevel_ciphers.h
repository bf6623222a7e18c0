// OpenSSL 3 marks its low-level cipher interface deprecated. The ciphers
// here are built on exactly that interface (the one-block functions, the key
// schedules, RC4's stream), so the deprecation is silenced here, once, for
// every file that reaches it.
#pragma once
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/des.h>
#include <openssl/rc2.h>
#include <openssl/rc4.h>
