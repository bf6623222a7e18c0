// The hash class tree. Hash is the root: it has no algorithm, so it cannot
// absorb, digest or save a state, and says so with a DigestRefusal. Its
// digest is virtual so that digest and hexdigest reach the object's own
// algorithm through any handle. HashOf<Policy> is everything a concrete
// digest class is, as BlockCipherOf<Policy> is for a block cipher.
//
// The classes work on bytes and know nothing of the interpreter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace ocelot {

using ByteView = std::span<const uint8_t>;

// Which rule was broken.
enum class DigestRefusal : uint8_t {
    None,
    NotSupported,   // the root has no algorithm
    WrongState,     // not a whole, in-range state string of this algorithm
};

// The longest digest here (SHA-1, RIPEMD-160).
inline constexpr size_t kMaxDigestBytes = 20;

class Hash {
public:
    using Root = Hash;

    explicit Hash(ByteView) {}
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    virtual ~Hash() = default;

    // The root has no update, getstate or setstate: asked to, it refuses with this.
    static constexpr DigestRefusal kCannotHash = DigestRefusal::NotSupported;

    // The digest of the object's own algorithm into out, its length into
    // *length. The computation goes on untouched.
    virtual DigestRefusal digest(uint8_t (&out)[kMaxDigestBytes], size_t* length) const;
};

// A digest policy (digest_policies.h) provides:
//   using Context; kDigestSize; kStateSize;
//   init(Context&); update(Context&, const uint8_t*, size_t); finish(Context&, uint8_t* digest);
//   write_state(const Context&, uint8_t* state); bool read_state(const uint8_t* state, Context&);
template <class Policy>
class HashOf : public Hash {
public:
    static constexpr size_t kDigestSize = Policy::kDigestSize;
    static constexpr size_t kStateSize = Policy::kStateSize;
    static_assert(kDigestSize <= kMaxDigestBytes);

    explicit HashOf(ByteView data) : Hash(data) {
        Policy::init(context_);
        update(data);
    }

    void update(ByteView data) {
        if (!data.empty()) Policy::update(context_, data.data(), data.size());
    }

    // kDigestSize bytes into out. Finalises a copy, so the computation goes on untouched.
    void digest_into(uint8_t* out) const {
        typename Policy::Context copy = context_;
        Policy::finish(copy, out);
    }

    DigestRefusal digest(uint8_t (&out)[kMaxDigestBytes], size_t* length) const override {
        digest_into(out);
        *length = kDigestSize;
        return DigestRefusal::None;
    }

    // kStateSize bytes into out.
    void getstate(uint8_t* out) const {
        std::memset(out, 0, kStateSize);   // nothing beyond the state leaves the object
        Policy::write_state(context_, out);
    }

    // Only whole, in-range states are taken; anything else leaves the object as it was.
    DigestRefusal setstate(ByteView state) {
        typename Policy::Context incoming = context_;
        if (state.size() != kStateSize || !Policy::read_state(state.data(), incoming))
            return DigestRefusal::WrongState;
        context_ = incoming;
        return DigestRefusal::None;
    }

private:
    typename Policy::Context context_;
};

}  // namespace ocelot
