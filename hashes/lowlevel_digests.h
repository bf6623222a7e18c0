// OpenSSL 3 marks its low-level digest interface deprecated. MD5 and SHA-1
// here are built on exactly that interface (the contexts whose fields make
// the state strings), so the deprecation is silenced here, once, for every
// file that reaches it.
#pragma once
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/md5.h>
#include <openssl/sha.h>
