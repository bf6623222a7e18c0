/* libcrypto's Blowfish, CAST-128 and RC2 loops with nothing around them,
 * both directions, for bench/feistel_peers.py (loaded through ctypes, one
 * call per mebibyte). ECB has no multi-block function in libcrypto, so it is
 * the one-block function in a loop, as any caller of the library runs it.
 *
 *   <c>_key(schedule, key, len)        c in bf, cast, rc2 (RC2 at 1024 effective bits)
 *   <c>_run(schedule, mode, enc, iv, in, out, n)   mode 1 ECB, 2 CBC, 3 CFB-64
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <stddef.h>

#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/rc2.h>

typedef unsigned char u8;

size_t bf_schedule_size(void) { return sizeof(BF_KEY); }
size_t cast_schedule_size(void) { return sizeof(CAST_KEY); }
size_t rc2_schedule_size(void) { return sizeof(RC2_KEY); }

void bf_key(BF_KEY* k, const u8* key, size_t len) { BF_set_key(k, (int)len, key); }
void cast_key(CAST_KEY* k, const u8* key, size_t len) { CAST_set_key(k, (int)len, key); }
void rc2_key(RC2_KEY* k, const u8* key, size_t len) { RC2_set_key(k, (int)len, key, 1024); }

#define RUN(NAME, KEY, PFX)                                                                       \
    void NAME##_run(KEY* k, int mode, int enc, u8 iv[8], const u8* in, u8* out, size_t n) {        \
        int pos = 0;                                                                              \
        if (mode == 1) {                                                                          \
            for (size_t at = 0; at + 8 <= n; at += 8) PFX##_ecb_encrypt(in + at, out + at, k, enc); \
        } else if (mode == 2) {                                                                   \
            PFX##_cbc_encrypt(in, out, (long)n, k, iv, enc);                                      \
        } else {                                                                                  \
            PFX##_cfb64_encrypt(in, out, (long)n, k, iv, &pos, enc);                              \
        }                                                                                         \
    }

RUN(bf, BF_KEY, BF)
RUN(cast, CAST_KEY, CAST)
RUN(rc2, RC2_KEY, RC2)
