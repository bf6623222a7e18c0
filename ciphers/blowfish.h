// Blowfish through OpenSSL's one-block function, on the block as two
// big-endian words.
#pragma once
#include "ciphers/block_policy.h"
#include "ciphers/lowlevel_ciphers.h"
#include "ciphers/words.h"

namespace ocelot {

struct BlowfishPolicy {
    using Schedule = BF_KEY;
    static constexpr size_t kLanes = 1;
    static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { run<BF_encrypt>(s, in, out); }
    static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { run<BF_decrypt>(s, in, out); }

private:
    template <void (*Block)(BF_LONG*, const BF_KEY*)>
    static void run(const Schedule& s, const uint8_t* in, uint8_t* out) {
        BF_LONG d[2] = {words::load_be32(in), words::load_be32(in + 4)};
        Block(d, &s);
        words::store_be32(out, d[0]);
        words::store_be32(out + 4, d[1]);
    }
};

}  // namespace ocelot
