// The cipher class tree's two bases. StreamCipher holds the mode; BlockCipher
// adds the chaining state (IV and CFB position) and the rules every 8-byte
// block cipher shares for its key, mode and IV.
#pragma once
#include <cstdint>

#include "ciphers/block_policy.h"
#include "ciphers/modes.h"
#include "module/byte_arg.h"
#include "module/class_id.h"
#include "module/python.h"

namespace ocelot {

class StreamCipher {
public:
    using Root = StreamCipher;
    static constexpr ClassId kClass = ClassId::StreamCipher;

    // The root examines and keeps nothing of the key; it stores any mode.
    StreamCipher(const ByteArg& key, int mode);
    StreamCipher(const StreamCipher&) = delete;
    StreamCipher& operator=(const StreamCipher&) = delete;
    virtual ~StreamCipher() = default;

    // The root cannot encrypt: both answer SystemError "not supported".
    PyObject* encrypt(const ByteArg& data);
    PyObject* decrypt(const ByteArg& data);

    int getmode() const noexcept { return mode_; }

protected:
    int mode_;
};

class BlockCipher : public StreamCipher {
public:
    static constexpr ClassId kClass = ClassId::BlockCipher;

    BlockCipher(const ByteArg& key, int mode, const ByteArg& iv);

    // Replaces the IV and restarts CFB at a fresh block; None, or nullptr on a bad IV.
    PyObject* reinit(const ByteArg& iv);

protected:
    ChainingState chain_;   // one per object, shared by encrypt and decrypt
};

}  // namespace ocelot
