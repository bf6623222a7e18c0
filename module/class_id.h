// The classes that can stand behind a handle, written once. Their ids, their
// family tree, their handle types and registry names, their published sizes
// and how many module functions each has are all worked out from the table
// below; nothing else lists them. A new class is a row here, its C++ class
// (found by the row's name, see class_types.h), and its entries in the
// function table and the help texts.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// One row per class:
//   CIPHER(Class, Parent, block size, key size, extra functions)
//   HASH(Class, Parent, digest size, extra functions)
// A root names itself as its parent. A key size of 0 means any length. The
// extra functions are those beyond what every class of its kind has (see
// function_count below): kDelete, kIsWeak.
// The row order is the order of the ids and of the published size
// constants; the cipher rows come before the hash rows.
#define OCELOT_CLASSES(CIPHER, HASH)                                   \
    CIPHER(StreamCipher, StreamCipher, 1, 0, kDelete)                  \
    CIPHER(BlockCipher, StreamCipher, 8, 0, kNoExtra)                  \
    CIPHER(RC2Cipher, BlockCipher, 8, 0, kNoExtra)                     \
    CIPHER(RC4Cipher, StreamCipher, 1, 0, kNoExtra)                    \
    CIPHER(RC5Cipher, BlockCipher, 8, 0, kNoExtra)                     \
    CIPHER(BlowfishCipher, BlockCipher, 8, 0, kNoExtra)                \
    CIPHER(IDEACipher, BlockCipher, 8, 16, kNoExtra)                   \
    CIPHER(DESCipher, BlockCipher, 8, 8, kDelete | kIsWeak)            \
    CIPHER(DES3Cipher, BlockCipher, 8, 16, kDelete | kIsWeak)          \
    CIPHER(CASTCipher, BlockCipher, 8, 0, kNoExtra)                    \
    HASH(Hash, Hash, 16, kDelete)                                      \
    HASH(MD2Hash, Hash, 16, kNoExtra)                                  \
    HASH(MD5Hash, Hash, 16, kNoExtra)                                  \
    HASH(SHAHash, Hash, 20, kNoExtra)                                  \
    HASH(RIPEMDHash, Hash, 20, kNoExtra)

namespace ocelot {

#define OCELOT_CLASS_ID(Class, ...) Class,
enum class ClassId : uint8_t { OCELOT_CLASSES(OCELOT_CLASS_ID, OCELOT_CLASS_ID) Count };
#undef OCELOT_CLASS_ID

enum class Family : uint8_t { Cipher, Hash };

enum ExtraFunctions : unsigned { kNoExtra = 0, kDelete = 1, kIsWeak = 2 };

struct ClassInfo {
    const char* name;             // "RC2Cipher"
    const char* handle_type;      // "_RC2Cipher_p"
    const char* type_name;        // "_RC2Cipher": the registry's two names for the class
    const char* class_type_name;  // "_class_RC2Cipher"
    ClassId parent;               // itself for a root
    Family family;
    int blocksize;                // ciphers only
    int keysize;                  // ciphers only; 0 for any length
    int digestsize;               // hashes only
    unsigned extra;               // ExtraFunctions
};

#define OCELOT_CLASS_NAMES(Class) #Class, "_" #Class "_p", "_" #Class, "_class_" #Class
#define OCELOT_CIPHER_INFO(Class, Parent, block, key, extra) \
    {OCELOT_CLASS_NAMES(Class), ClassId::Parent, Family::Cipher, block, key, 0, extra},
#define OCELOT_HASH_INFO(Class, Parent, digest, extra) \
    {OCELOT_CLASS_NAMES(Class), ClassId::Parent, Family::Hash, 0, 0, digest, extra},
inline constexpr ClassInfo kClassInfo[] = {OCELOT_CLASSES(OCELOT_CIPHER_INFO, OCELOT_HASH_INFO)};
#undef OCELOT_CIPHER_INFO
#undef OCELOT_HASH_INFO
#undef OCELOT_CLASS_NAMES

inline constexpr size_t kClassCount = static_cast<size_t>(ClassId::Count);

constexpr const ClassInfo& info(ClassId c) { return kClassInfo[static_cast<size_t>(c)]; }
constexpr ClassId class_at(size_t index) { return static_cast<ClassId>(index); }

// For each class, one bit for itself and each of its ancestors, so that the
// check on every call is a single table load and test.
inline constexpr auto kAncestors = [] {
    std::array<uint32_t, kClassCount> mask{};
    for (size_t c = 0; c < mask.size(); ++c) {
        for (ClassId k = class_at(c);; k = info(k).parent) {
            mask[c] |= 1u << static_cast<unsigned>(k);
            if (info(k).parent == k) break;
        }
    }
    return mask;
}();
static_assert(kClassCount <= 32, "one ancestor bit per class");

// True when an object whose actual class is `actual` may be used as an `expected`.
constexpr bool derives_from(ClassId actual, ClassId expected) {
    return (kAncestors[static_cast<size_t>(actual)] >> static_cast<unsigned>(expected)) & 1u;
}

// True when some other class derives from c.
constexpr bool has_descendants(ClassId c) {
    for (size_t d = 0; d < kClassCount; ++d)
        if (class_at(d) != c && derives_from(class_at(d), c)) return true;
    return false;
}

// The module functions a class has: a cipher has new, encrypt, decrypt and
// getmode, and reinit once it has an IV; a hash has new, update, digest,
// hexdigest, getstate and setstate; then the row's extra functions.
constexpr size_t function_count(ClassId c) {
    const ClassInfo& i = info(c);
    size_t n = i.family == Family::Cipher ? 4 + (derives_from(c, ClassId::BlockCipher) ? 1 : 0) : 6;
    if (i.extra & kDelete) ++n;
    if (i.extra & kIsWeak) ++n;
    return n;
}

// The module functions all classes have between them.
inline constexpr size_t kClassFunctionCount = [] {
    size_t n = 0;
    for (size_t c = 0; c < kClassCount; ++c) n += function_count(class_at(c));
    return n;
}();

// A root's parent is itself, every other parent comes before its children,
// and a class belongs to its parent's family, so the tree has no loops and
// two trees never mix.
inline constexpr bool kTreeIsSound = [] {
    for (size_t c = 0; c < kClassCount; ++c) {
        ClassId p = kClassInfo[c].parent;
        if (static_cast<size_t>(p) > c) return false;
        if (info(p).family != kClassInfo[c].family) return false;
    }
    return true;
}();
static_assert(kTreeIsSound, "parents come first and share their children's family");

}  // namespace ocelot
