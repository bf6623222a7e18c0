// DES and two-key triple DES (EDE with K1, K2, K1) through OpenSSL's
// one-block functions, which include the initial and final permutations, on
// the block as two little-endian words.
#pragma once
#include "ciphers/block_policy.h"
#include "ciphers/lowlevel_ciphers.h"
#include "ciphers/words.h"

namespace ocelot {

namespace des {

// The functions take their schedules by non-const pointer, yet only read them.
inline DES_key_schedule* key(const DES_key_schedule& s) { return const_cast<DES_key_schedule*>(&s); }

template <class Block>
void run(const uint8_t* in, uint8_t* out, Block block) {
    DES_LONG d[2] = {words::load_le32(in), words::load_le32(in + 4)};
    block(d);
    words::store_le32(out, d[0]);
    words::store_le32(out + 4, d[1]);
}

}  // namespace des

struct DesPolicy {
    using Schedule = DES_key_schedule;
    static constexpr size_t kLanes = 1;
    static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::run(in, out, [&](DES_LONG* d) { DES_encrypt1(d, des::key(s), DES_ENCRYPT); });
    }
    static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::run(in, out, [&](DES_LONG* d) { DES_encrypt1(d, des::key(s), DES_DECRYPT); });
    }
};

struct Des3Policy {
    struct Schedule {
        DES_key_schedule k1, k2;
    };
    static constexpr size_t kLanes = 1;
    static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::run(in, out, [&](DES_LONG* d) { DES_encrypt3(d, des::key(s.k1), des::key(s.k2), des::key(s.k1)); });
    }
    static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::run(in, out, [&](DES_LONG* d) { DES_decrypt3(d, des::key(s.k1), des::key(s.k2), des::key(s.k1)); });
    }
};

}  // namespace ocelot
