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
#include "ciphers/engine/modes.h"

namespace ocelot {

using ByteView = std::span<const uint8_t>;

// Which rule was broken.
enum class CipherRefusal : uint8_t {
    None,
    EmptyKey,          // every cipher needs a key
    UnsupportedMode,   // a block cipher runs in ECB, CBC or CFB
    IvLength,          // CBC and CFB need an IV of one block
    NotSupported,      // the two base classes cannot encrypt
    DataLength,        // ECB and CBC take whole blocks only
    Rc4Mode,           // RC4 runs in ECB only
    Rc5KeyLength,      // at most 255 bytes
    IdeaKeyLength,     // exactly 16 bytes
    DesKeyLength,      // exactly 8 bytes
    Des3KeyLength,     // exactly 16 bytes
    CastKeyLength,     // at least 11 bytes
    TripleDesKeyLength,   // 16 or 24 bytes (ocelot_crypto's triple DES)
    DesxKeyLength,        // exactly 24 bytes
    CastShortKeyLength,   // at least 5 bytes (ocelot_crypto's CAST-128)
    CounterWrap,       // CTR: the counter would come back to its first value
};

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
