// The four digest policies: what each hash class is made of (its context,
// start, absorb and finish steps, and its state-string codec), as a block
// policy is what a block cipher class is made of.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hashes/md2.h"
#include "hashes/ripemd160.h"
#include "hashes/state_string.h"
#include "hashes/lowlevel_digests.h"

namespace ocelot {

struct Md2Policy {
    using Context = md2::Context;
    static constexpr size_t kDigestSize = 16;
    static constexpr size_t kStateSize = state_string::kMd2Size;
    static void init(Context& c) { md2::init(c); }
    static void update(Context& c, const uint8_t* p, size_t n) { md2::update(c, p, n); }
    static void finish(Context& c, uint8_t* out) { md2::finish(c, out); }
    static void write_state(const Context& c, uint8_t* out) { state_string::write(c, out); }
    static bool read_state(const uint8_t* in, Context& c) { return state_string::read(in, c); }
};

struct Ripemd160Policy {
    using Context = ripemd160::Context;
    static constexpr size_t kDigestSize = ripemd160::kDigest;
    static constexpr size_t kStateSize = state_string::kRipemd160Size;
    static void init(Context& c) { ripemd160::init(c); }
    static void update(Context& c, const uint8_t* p, size_t n) { ripemd160::update(c, p, n); }
    static void finish(Context& c, uint8_t* out) { ripemd160::finish(c, out); }
    static void write_state(const Context& c, uint8_t* out) { state_string::write(c, out); }
    static bool read_state(const uint8_t* in, Context& c) { return state_string::read(in, c); }
};

// The library's MD4-family digests share one shape.
template <class Ctx, size_t Digest, size_t State, int (*Init)(Ctx*),
          int (*Update)(Ctx*, const void*, size_t), int (*Final)(unsigned char*, Ctx*)>
struct LibraryDigestPolicy {
    using Context = Ctx;
    static constexpr size_t kDigestSize = Digest;
    static constexpr size_t kStateSize = State;
    static void init(Context& c) { Init(&c); }
    static void update(Context& c, const uint8_t* p, size_t n) { Update(&c, p, n); }
    static void finish(Context& c, uint8_t* out) { Final(out, &c); }
    static void write_state(const Context& c, uint8_t* out) { state_string::write(c, out); }
    static bool read_state(const uint8_t* in, Context& c) { return state_string::read(in, c); }
};

using Md5Policy = LibraryDigestPolicy<MD5_CTX, 16, state_string::kMd5Size, MD5_Init, MD5_Update, MD5_Final>;
using Sha1Policy = LibraryDigestPolicy<SHA_CTX, 20, state_string::kSha1Size, SHA1_Init, SHA1_Update, SHA1_Final>;

}  // namespace ocelot
