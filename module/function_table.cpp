// Every module function, in table order. Each is one of the wrapper patterns
// instantiated with its format, the class its handle must name and the class
// operation it calls. Alias entries reuse the wrapper of the entry they stand
// for, and so parse, check and report under that entry's name.
#include "module/function_table.h"

#include <iterator>

#include "ciphers/cipher_classes.h"
#include "ciphers/rc4.h"
#include "hashes/hash_classes.h"
#include "module/hex.h"
#include "module/operations.h"
#include "module/wrappers.h"

namespace ocelot {
namespace {

using wrap::Wrapper;
using C = ClassId;

#define FAST(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), METH_FASTCALL
#define TUPLE(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn)), METH_VARARGS

// ---- hashes ----
constexpr Wrapper kNewHash{"O:new_Hash", C::Hash};
constexpr Wrapper kDeleteHash{"s:delete_Hash", C::Hash};
constexpr Wrapper kHashUpdate{"sO:Hash_update", C::Hash};
constexpr Wrapper kHashGetstate{"s:Hash_getstate", C::Hash};
constexpr Wrapper kHashSetstate{"sO:Hash_setstate", C::Hash};
constexpr Wrapper kHashDigest{"s:Hash_digest", C::Hash};
constexpr Wrapper kHashHexdigest{"s:Hash_hexdigest", C::Hash};

#define HASH_WRAPPERS(Class)                                                   \
    constexpr Wrapper kNew##Class{"O:new_" #Class, C::Class};                 \
    constexpr Wrapper k##Class##Update{"sO:" #Class "_update", C::Class};     \
    constexpr Wrapper k##Class##Getstate{"s:" #Class "_getstate", C::Class};  \
    constexpr Wrapper k##Class##Setstate{"sO:" #Class "_setstate", C::Class}; \
    constexpr Wrapper k##Class##Digest{"s:" #Class "_digest", C::Class};
HASH_WRAPPERS(MD2Hash)
HASH_WRAPPERS(MD5Hash)
HASH_WRAPPERS(SHAHash)
HASH_WRAPPERS(RIPEMDHash)

// The derived classes' digest still goes through the virtual dispatch.
#define HASH_ENTRIES(Class)                                                                                \
    {#Class "_hexdigest", FAST((wrap::plain_operation<kHashHexdigest, Hash, &ops::hexdigest>)), nullptr}, \
    {#Class "_digest", FAST((wrap::plain_operation<k##Class##Digest, Class, &ops::digest<Class>>)), nullptr},    \
    {#Class "_setstate", FAST((wrap::data_operation<k##Class##Setstate, Class, &ops::setstate<Class>>)), nullptr}, \
    {#Class "_getstate", FAST((wrap::plain_operation<k##Class##Getstate, Class, &ops::getstate<Class>>)), nullptr}, \
    {#Class "_update", FAST((wrap::data_operation<k##Class##Update, Class, &ops::update<Class, wrap::ReleaseForLarge>>)), nullptr},     \
    {kNew##Class.name, TUPLE((wrap::construct<kNew##Class, Class>)), nullptr}

// ---- ciphers ----
constexpr Wrapper kNewStreamCipher{"Oi:new_StreamCipher", C::StreamCipher};
constexpr Wrapper kDeleteStreamCipher{"s:delete_StreamCipher", C::StreamCipher};
constexpr Wrapper kStreamEncrypt{"sO:StreamCipher_encrypt", C::StreamCipher};
constexpr Wrapper kStreamDecrypt{"sO:StreamCipher_decrypt", C::StreamCipher};
constexpr Wrapper kStreamGetmode{"s:StreamCipher_getmode", C::StreamCipher};
constexpr Wrapper kNewBlockCipher{"OiO:new_BlockCipher", C::BlockCipher};
constexpr Wrapper kBlockReinit{"sO:BlockCipher_reinit", C::BlockCipher};
constexpr Wrapper kNewRC4Cipher{"Oi:new_RC4Cipher", C::RC4Cipher};
constexpr Wrapper kNewRC5Cipher{"OiOi:new_RC5Cipher", C::RC5Cipher};
constexpr Wrapper kDeleteDESCipher{"s:delete_DESCipher", C::DESCipher};
constexpr Wrapper kDeleteDES3Cipher{"s:delete_DES3Cipher", C::DES3Cipher};
constexpr Wrapper kDESIsWeak{"s:DESCipher_isWeak", C::DESCipher};
constexpr Wrapper kDES3IsWeak{"s:DES3Cipher_isWeak", C::DES3Cipher};

#define CIPHER_WRAPPERS(Class)                                               \
    constexpr Wrapper k##Class##Encrypt{"sO:" #Class "_encrypt", C::Class}; \
    constexpr Wrapper k##Class##Decrypt{"sO:" #Class "_decrypt", C::Class};
#define BLOCK_CIPHER_WRAPPERS(Class) \
    CIPHER_WRAPPERS(Class)           \
    constexpr Wrapper kNew##Class{"OiO:new_" #Class, C::Class};
BLOCK_CIPHER_WRAPPERS(CASTCipher)
BLOCK_CIPHER_WRAPPERS(DES3Cipher)
BLOCK_CIPHER_WRAPPERS(DESCipher)
BLOCK_CIPHER_WRAPPERS(IDEACipher)
BLOCK_CIPHER_WRAPPERS(BlowfishCipher)
BLOCK_CIPHER_WRAPPERS(RC2Cipher)
CIPHER_WRAPPERS(RC5Cipher)
CIPHER_WRAPPERS(RC4Cipher)

#define GETMODE_ENTRY(Class) \
    {#Class "_getmode", FAST((wrap::plain_operation<kStreamGetmode, StreamCipher, &ops::getmode>)), nullptr}
#define REINIT_ENTRY(Class) \
    {#Class "_reinit", FAST((wrap::data_operation<kBlockReinit, BlockCipher, &ops::reinit>)), nullptr}
#define CRYPT_ENTRIES(Class)                                                                                      \
    {#Class "_decrypt", FAST((wrap::data_operation<k##Class##Decrypt, Class, &ops::decrypt<Class, wrap::ReleaseForLarge>>)), nullptr},       \
    {#Class "_encrypt", FAST((wrap::data_operation<k##Class##Encrypt, Class, &ops::encrypt<Class, wrap::ReleaseForLarge>>)), nullptr}
#define NEW_ENTRY(Class) {kNew##Class.name, TUPLE((wrap::construct<kNew##Class, Class>)), nullptr}
#define BLOCK_CIPHER_ENTRIES(Class) GETMODE_ENTRY(Class), REINIT_ENTRY(Class), CRYPT_ENTRIES(Class), NEW_ENTRY(Class)
#define DES_FAMILY_ENTRIES(Class, IsWeak, Delete)                                                    \
    GETMODE_ENTRY(Class), REINIT_ENTRY(Class),                                                     \
    {#Class "_isWeak", FAST((wrap::plain_operation<IsWeak, Class, &ops::is_weak<Class>>)), nullptr}, \
    CRYPT_ENTRIES(Class),                                                                          \
    {"delete_" #Class, FAST((wrap::destroy<Delete, Class>)), nullptr}, NEW_ENTRY(Class)

#define FREE_WRAPPER(name, fn) constexpr Wrapper name##_wrapper{"O:" #name};
OCELOT_FREE_FUNCTIONS(FREE_WRAPPER)
#define FREE_ENTRY(name, fn) {#name, FAST((wrap::free_function<name##_wrapper, &fn>)), nullptr},

}  // namespace

PyMethodDef kFunctionTable[] = {
    HASH_ENTRIES(RIPEMDHash),
    HASH_ENTRIES(SHAHash),
    HASH_ENTRIES(MD5Hash),
    HASH_ENTRIES(MD2Hash),
    {"Hash_hexdigest", FAST((wrap::plain_operation<kHashHexdigest, Hash, &ops::hexdigest>)), nullptr},
    {"Hash_digest", FAST((wrap::plain_operation<kHashDigest, Hash, &ops::digest<Hash>>)), nullptr},
    {"Hash_setstate", FAST((wrap::data_operation<kHashSetstate, Hash, &ops::setstate<Hash>>)), nullptr},
    {"Hash_getstate", FAST((wrap::plain_operation<kHashGetstate, Hash, &ops::getstate<Hash>>)), nullptr},
    {"Hash_update", FAST((wrap::data_operation<kHashUpdate, Hash, &ops::update<Hash, wrap::ReleaseForLarge>>)), nullptr},
    {"delete_Hash", FAST((wrap::destroy<kDeleteHash, Hash>)), nullptr},
    {kNewHash.name, TUPLE((wrap::construct<kNewHash, Hash>)), nullptr},

    BLOCK_CIPHER_ENTRIES(CASTCipher),
    DES_FAMILY_ENTRIES(DES3Cipher, kDES3IsWeak, kDeleteDES3Cipher),
    DES_FAMILY_ENTRIES(DESCipher, kDESIsWeak, kDeleteDESCipher),
    BLOCK_CIPHER_ENTRIES(IDEACipher),
    BLOCK_CIPHER_ENTRIES(BlowfishCipher),
    GETMODE_ENTRY(RC5Cipher), REINIT_ENTRY(RC5Cipher), CRYPT_ENTRIES(RC5Cipher), NEW_ENTRY(RC5Cipher),
    GETMODE_ENTRY(RC4Cipher), CRYPT_ENTRIES(RC4Cipher), NEW_ENTRY(RC4Cipher),
    BLOCK_CIPHER_ENTRIES(RC2Cipher),

    GETMODE_ENTRY(BlockCipher),
    {"BlockCipher_decrypt", FAST((wrap::data_operation<kStreamDecrypt, StreamCipher, &ops::decrypt<StreamCipher, wrap::ReleaseForLarge>>)), nullptr},
    {"BlockCipher_encrypt", FAST((wrap::data_operation<kStreamEncrypt, StreamCipher, &ops::encrypt<StreamCipher, wrap::ReleaseForLarge>>)), nullptr},
    {"BlockCipher_reinit", FAST((wrap::data_operation<kBlockReinit, BlockCipher, &ops::reinit>)), nullptr},
    NEW_ENTRY(BlockCipher),

    {"StreamCipher_getmode", FAST((wrap::plain_operation<kStreamGetmode, StreamCipher, &ops::getmode>)), nullptr},
    {"StreamCipher_decrypt", FAST((wrap::data_operation<kStreamDecrypt, StreamCipher, &ops::decrypt<StreamCipher, wrap::ReleaseForLarge>>)), nullptr},
    {"StreamCipher_encrypt", FAST((wrap::data_operation<kStreamEncrypt, StreamCipher, &ops::encrypt<StreamCipher, wrap::ReleaseForLarge>>)), nullptr},
    {"delete_StreamCipher", FAST((wrap::destroy<kDeleteStreamCipher, StreamCipher>)), nullptr},
    NEW_ENTRY(StreamCipher),

    OCELOT_FREE_FUNCTIONS(FREE_ENTRY)
    {nullptr, nullptr, 0, nullptr},
};

static_assert(std::size(kFunctionTable) == kFunctionCount + 1);

}  // namespace ocelot
