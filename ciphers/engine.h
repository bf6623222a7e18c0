// The block-cipher engine: one routine under all seven block ciphers.
//
// It owns the length rule, makes the result once at its final length and
// lets the mode write into it, and hands the mode the object's chaining state
// by reference so a message may come in pieces. A cipher reaches it through
// its block policy (block_policy.h) and adds, in its own class, only its key
// rule and its key schedule.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ciphers/block_policy.h"
#include "ciphers/cipher.h"
#include "ciphers/modes.h"
#include "module/errors.h"

namespace ocelot {

// A cipher whose schedule picks its policy among several (RC5's round count)
// names them through with_policy; any BlockPolicy is a family of one.
template <class F>
concept PolicyFamily = requires(const typename F::Schedule& s) {
    F::with_policy(s, []<BlockPolicy>() {});
};

template <class P>
    requires BlockPolicy<P> || PolicyFamily<P>
class EngineCipher : public BlockCipher {
public:
    using BlockCipher::BlockCipher;

    PyObject* encrypt(const ByteArg& data) { return run(data, true); }
    PyObject* decrypt(const ByteArg& data) { return run(data, false); }

protected:
    typename P::Schedule schedule_{};

private:
    template <class Run>
    void with_policy(Run&& run) const {
        if constexpr (BlockPolicy<P>) run.template operator()<P>(); else P::with_policy(schedule_, run);
    }

    PyObject* run(const ByteArg& data, bool encrypting) {
        return modes::with_mode(mode_, [&](auto mode) -> PyObject* {
            using M = decltype(mode);
            const size_t n = data.size();
            if (M::kWholeBlocks && n % kBlockBytes)
                return fail(PyExc_ValueError, "string length must be multiple of blocksize");
            PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n));
            if (!result || n == 0) return result;
            auto* out = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(result));
            with_policy([&]<BlockPolicy Q>() {
                if (encrypting) M::template encrypt<Q>(schedule_, data.data(), out, n, chain_);
                else M::template decrypt<Q>(schedule_, data.data(), out, n, chain_);
            });
            return result;
        });
    }
};

}  // namespace ocelot
