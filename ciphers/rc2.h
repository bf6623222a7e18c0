// RC2 through OpenSSL's one-block function, on the block as two
// little-endian words (each in an unsigned long, as the function takes them).
#pragma once
#include "ciphers/block_policy.h"
#include "ciphers/lowlevel_ciphers.h"
#include "ciphers/words.h"

namespace ocelot {

struct Rc2Policy {
    using Schedule = RC2_KEY;
    static constexpr size_t kLanes = 1;
    static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { run<RC2_encrypt>(s, in, out); }
    static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { run<RC2_decrypt>(s, in, out); }

private:
    // The function takes the schedule by non-const pointer, yet only reads it.
    template <void (*Block)(unsigned long*, RC2_KEY*)>
    static void run(const Schedule& s, const uint8_t* in, uint8_t* out) {
        unsigned long d[2] = {words::load_le32(in), words::load_le32(in + 4)};
        Block(d, const_cast<RC2_KEY*>(&s));
        words::store_le32(out, static_cast<uint32_t>(d[0]));
        words::store_le32(out + 4, static_cast<uint32_t>(d[1]));
    }
};

}  // namespace ocelot
