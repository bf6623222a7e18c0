// Every rule a cipher's arguments or data can break, each with what the
// caller is told: the kind of mistake and the exact words. A new rule (a new
// cipher's key length, say) is one row here; each binding turns the kind into
// its exception type (bindings/common/refusals.cpp) and says the words as
// they stand.
#pragma once
#include <cstdint>

namespace ocelot {

// The kinds of mistake, each one exception type in the bindings.
enum class RefusalKind : uint8_t {
    BadValue,      // ValueError
    BadType,       // TypeError
    Unsupported,   // SystemError: asked of a class that cannot do it
    Overflow,      // OverflowError
};

// R(name, kind, words). The words and kinds of the flat module's rules are
// what its callers have always been told.
#define OCELOT_CIPHER_REFUSALS(R)                                                                             \
    /* every cipher needs a key */                                                                             \
    R(EmptyKey, BadValue, "empty key")                                                                         \
    /* a block cipher runs in ECB, CBC or CFB (more modes in the object layer) */                              \
    R(UnsupportedMode, BadValue, "unsupported mode")                                                           \
    /* CBC and CFB need an IV of one block */                                                                  \
    R(IvLength, BadType, "need an init vector of length 8")                                                    \
    /* the two base classes cannot encrypt */                                                                  \
    R(NotSupported, Unsupported, "not supported")                                                              \
    /* ECB and CBC take whole blocks only */                                                                   \
    R(DataLength, BadValue, "string length must be multiple of blocksize")                                     \
    R(Rc4Mode, BadValue, "RC4 only supports ECB mode")                                                         \
    R(Rc5KeyLength, BadValue, "key string too long: RC5 takes at most 255 bytes")                              \
    R(IdeaKeyLength, BadValue, "need 16 byte key string for IDEA")                                             \
    R(DesKeyLength, BadValue, "need 8 byte key string for DES")                                                \
    R(Des3KeyLength, BadValue, "need 16 byte key string for DES3")                                             \
    R(CastKeyLength, BadValue, "key string too short: need at least 11 bytes")                                 \
    /* the object layer's triple DES, with two keys or three */                                                \
    R(TripleDesKeyLength, BadValue, "need 16 or 24 byte key string for DES3")                                  \
    R(DesxKeyLength, BadValue, "need 24 byte key string for DESX")                                             \
    /* the object layer's CAST-128, from RFC 2144's 40 bits */                                                 \
    R(CastShortKeyLength, BadValue, "key string too short: need at least 5 bytes")                             \
    /* CTR: the counter would come back to its first value */                                                  \
    R(CounterWrap, Overflow, "The counter has wrapped around in CTR mode")

// Which rule was broken; None when none was.
enum class CipherRefusal : uint8_t {
    None,
#define OCELOT_REFUSAL_NAME(name, kind, words) name,
    OCELOT_CIPHER_REFUSALS(OCELOT_REFUSAL_NAME)
#undef OCELOT_REFUSAL_NAME
};

}  // namespace ocelot
