// The cipher class tree's two bases. StreamCipher holds the mode; BlockCipher
// adds the chaining state (IV and CFB position) and the rules every 8-byte
// block cipher shares for its key, mode and IV.
//
// The classes work on bytes and know nothing of the interpreter. A rule that
// an argument breaks comes back as a CipherRefusal: each class's static
// admit() says whether a constructor's arguments may be used (a constructor
// is only ever given admitted arguments), check_length() whether data may be
// encrypted, before anyone makes room for the result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "ciphers/engine/block_policy.h"
#include "ciphers/engine/cipher_refusals.h"
#include "ciphers/engine/modes.h"

namespace ocelot {

using ByteView = std::span<const uint8_t>;

class StreamCipher {
public:
    using Root = StreamCipher;

    // The root examines and keeps nothing of the key; it stores any mode.
    static CipherRefusal admit(ByteView, int) { return CipherRefusal::None; }
    StreamCipher(ByteView key, int mode);
    StreamCipher(const StreamCipher&) = delete;
    StreamCipher& operator=(const StreamCipher&) = delete;
    virtual ~StreamCipher() = default;

    // The root has no encrypt or decrypt: asked to, it refuses with this.
    static constexpr CipherRefusal kCannotCrypt = CipherRefusal::NotSupported;

    int getmode() const noexcept { return mode_; }

protected:
    int mode_;
};

class BlockCipher : public StreamCipher {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv);
    BlockCipher(ByteView key, int mode, ByteView iv);

    // Replaces the IV and restarts CFB at a fresh block.
    CipherRefusal reinit(ByteView iv);

protected:
    BlockChain chain_;   // one per object, shared by encrypt and decrypt
};

}  // namespace ocelot
