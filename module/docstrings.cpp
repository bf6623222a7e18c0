// One text per module function, keyed by the entry's name. The first line is
// the signature, with positional-only parameters; then one line on what the
// function does and one on what it raises. Alias entries say which function
// answers them, since that function's name is the one their errors carry.
#include "module/docstrings.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "module/function_table.h"

namespace ocelot {

const char kModuleDoc[] =
    "Legacy symmetric ciphers and resumable digests.\n"
    "\n"
    "Ciphers: RC2 (1024 effective key bits), RC4, RC5-32, Blowfish, IDEA, DES,\n"
    "two-key triple DES and CAST-128; the block ciphers in ECB, CBC and 64-bit\n"
    "CFB, each object carrying its chaining state from call to call. Digests:\n"
    "MD2, MD5, SHA-1 and RIPEMD-160, readable at any time, whose running state\n"
    "can be saved as a fixed-layout state string and restored.\n"
    "\n"
    "Objects are known to Python by handles: new_<Class>(...) returns a handle\n"
    "(bytes), every other function takes one as its first argument, and the\n"
    "object lives until its handle is given to delete_StreamCipher or\n"
    "delete_Hash (or delete_DESCipher, delete_DES3Cipher). Keys, IVs, data and\n"
    "state strings may be bytes-like objects or str (used as UTF-8); modes are\n"
    "ECB, CBC and CFB.\n"
    "\n"
    "The full reference, reference.md, is installed with the package in\n"
    "share/doc/ocelot-crypto/ under the environment's prefix.";

namespace {

struct Docstring {
    const char* name;
    const char* text;
};

#define SIGNATURE(name, parameters) name "(" parameters ")\n--\n\n"
#define BAD_HANDLE(cls) "TypeError if handle names no live " cls " object."

// ---- block ciphers: the parts every class has ----
#define BLOCK_CIPHER_CRYPT(Class)                                                                           \
    {#Class "_encrypt",                                                                                      \
     SIGNATURE(#Class "_encrypt", "handle, data, /")                                                         \
     "Encrypt data and return the ciphertext, as long as data; the chaining state goes on to the next call.\n" \
     "Raises ValueError if data is not a multiple of 8 bytes in ECB or CBC mode, " BAD_HANDLE(#Class)},      \
    {#Class "_decrypt",                                                                                      \
     SIGNATURE(#Class "_decrypt", "handle, data, /")                                                         \
     "Decrypt data and return the plaintext, as long as data; the chaining state goes on to the next call.\n" \
     "Raises ValueError if data is not a multiple of 8 bytes in ECB or CBC mode, " BAD_HANDLE(#Class)}

#define GETMODE_ALIAS(Class)                                                                           \
    {#Class "_getmode",                                                                                 \
     SIGNATURE(#Class "_getmode", "handle, /")                                                          \
     "Alias of StreamCipher_getmode: return the mode of any cipher object (1 ECB, 2 CBC, 3 CFB).\n"   \
     "Raises TypeError, naming StreamCipher_getmode, if handle names no live cipher object."}

#define REINIT_ALIAS(Class)                                                                                 \
    {#Class "_reinit",                                                                                       \
     SIGNATURE(#Class "_reinit", "handle, iv, /")                                                            \
     "Alias of BlockCipher_reinit: set any block cipher's IV to iv and its CFB position to 0; returns None.\n" \
     "Raises TypeError, naming BlockCipher_reinit, if iv is not 8 bytes or handle names no live block cipher."}

#define BLOCK_CIPHER_ENTRIES(Class) BLOCK_CIPHER_CRYPT(Class), GETMODE_ALIAS(Class), REINIT_ALIAS(Class)

#define BLOCK_CIPHER_NEW(Class, what, key_rule, refusals)                                              \
    {"new_" #Class,                                                                                     \
     SIGNATURE("new_" #Class, "key, mode, iv, /")                                                       \
     "Make " what " and return its handle; " key_rule ", mode ECB, CBC or CFB, "                 \
     "iv 8 bytes (ignored in ECB).\n"                                                                    \
     "Raises ValueError for an empty key" refusals " or an unsupported mode, TypeError for an IV that " \
     "is not 8 bytes in CBC or CFB."}

// ---- digests: the parts every class has ----
#define HASH_ENTRIES(Class, algorithm, digest_bytes, state_bytes)                                           \
    {"new_" #Class,                                                                                          \
     SIGNATURE("new_" #Class, "data, /")                                                                     \
     "Make " algorithm " digest object that has absorbed data and return its handle; delete it with "       \
     "delete_Hash.\n"                                                                                        \
     "Raises only what str() of data raises, for data that is neither bytes-like nor str."},               \
    {#Class "_update",                                                                                       \
     SIGNATURE(#Class "_update", "handle, data, /")                                                          \
     "Absorb data into the digest; returns None.\n"                                                          \
     "Raises " BAD_HANDLE(#Class)},                                                                          \
    {#Class "_digest",                                                                                       \
     SIGNATURE(#Class "_digest", "handle, /")                                                                \
     "Return the digest (" digest_bytes " bytes) of everything absorbed so far; the computation goes on.\n" \
     "Raises " BAD_HANDLE(#Class)},                                                                          \
    {#Class "_hexdigest",                                                                                    \
     SIGNATURE(#Class "_hexdigest", "handle, /")                                                             \
     "Alias of Hash_hexdigest: return the digest of any hash object as lower-case hex bytes.\n"             \
     "Raises SystemError \"not supported\" for a root Hash object; TypeError, naming Hash_hexdigest, if "     \
     "handle names no live hash object."},                                                                  \
    {#Class "_getstate",                                                                                     \
     SIGNATURE(#Class "_getstate", "handle, /")                                                              \
     "Return the running state as its " state_bytes "-byte state string.\n"                                 \
     "Raises " BAD_HANDLE(#Class)},                                                                          \
    {#Class "_setstate",                                                                                     \
     SIGNATURE(#Class "_setstate", "handle, state, /")                                                       \
     "Replace the running state with a " state_bytes "-byte state string; returns None.\n"                  \
     "Raises ValueError \"wrong state string\" (state unchanged) for a string of another length or with "   \
     "a field out of range, " BAD_HANDLE(#Class)}

constexpr Docstring kDocstrings[] = {
    // ---- digests ----
    HASH_ENTRIES(RIPEMDHash, "a RIPEMD-160", "20", "96"),
    HASH_ENTRIES(SHAHash, "a SHA-1", "20", "96"),
    HASH_ENTRIES(MD5Hash, "an MD5", "16", "92"),
    HASH_ENTRIES(MD2Hash, "an MD2", "16", "148"),
    {"Hash_hexdigest",
     SIGNATURE("Hash_hexdigest", "handle, /")
     "Return the digest of any hash object, by its own algorithm, as lower-case hex bytes.\n"
     "Raises SystemError \"not supported\" for a root Hash object, " BAD_HANDLE("hash")},
    {"Hash_digest",
     SIGNATURE("Hash_digest", "handle, /")
     "Return the digest of any hash object, by its own algorithm.\n"
     "Raises SystemError \"not supported\" for a root Hash object, " BAD_HANDLE("hash")},
    {"Hash_setstate",
     SIGNATURE("Hash_setstate", "handle, state, /")
     "The root class's setstate, which restores nothing; use <Class>_setstate.\n"
     "Raises SystemError \"not supported\" for every live hash object, " BAD_HANDLE("hash")},
    {"Hash_getstate",
     SIGNATURE("Hash_getstate", "handle, /")
     "The root class's getstate, which saves nothing; use <Class>_getstate.\n"
     "Raises SystemError \"not supported\" for every live hash object, " BAD_HANDLE("hash")},
    {"Hash_update",
     SIGNATURE("Hash_update", "handle, data, /")
     "The root class's update, which absorbs nothing; use <Class>_update.\n"
     "Raises SystemError \"not supported\" for every live hash object, " BAD_HANDLE("hash")},
    {"delete_Hash",
     SIGNATURE("delete_Hash", "handle, /")
     "Delete any hash object; the null handle b\"NULL\" deletes nothing. Returns None.\n"
     "Raises " BAD_HANDLE("hash")},
    {"new_Hash",
     SIGNATURE("new_Hash", "data, /")
     "Make a root Hash object, which ignores data and can only be deleted, and return its handle.\n"
     "Raises only what str() of data raises, for data that is neither bytes-like nor str."},

    // ---- block ciphers ----
    BLOCK_CIPHER_ENTRIES(CASTCipher),
    BLOCK_CIPHER_NEW(CASTCipher, "a CAST-128 cipher object", "key 11 bytes or more (the first 16 used)",
                     ", a key under 11 bytes"),

    BLOCK_CIPHER_ENTRIES(DES3Cipher),
    {"DES3Cipher_isWeak",
     SIGNATURE("DES3Cipher_isWeak", "handle, /")
     "Return 1 if either 8-byte half of the key is a DES weak or semi-weak key, else 0.\n"
     "Raises " BAD_HANDLE("DES3Cipher")},
    {"delete_DES3Cipher",
     SIGNATURE("delete_DES3Cipher", "handle, /")
     "Delete a DES3Cipher object; the null handle b\"NULL\" deletes nothing. Returns None.\n"
     "Raises " BAD_HANDLE("DES3Cipher")},
    BLOCK_CIPHER_NEW(DES3Cipher, "a two-key triple DES (EDE) cipher object", "key exactly 16 bytes",
                     ", a key not 16 bytes long"),

    BLOCK_CIPHER_ENTRIES(DESCipher),
    {"DESCipher_isWeak",
     SIGNATURE("DESCipher_isWeak", "handle, /")
     "Return 1 if the key is a DES weak or semi-weak key (parity bits included), else 0.\n"
     "Raises " BAD_HANDLE("DESCipher")},
    {"delete_DESCipher",
     SIGNATURE("delete_DESCipher", "handle, /")
     "Delete a DESCipher object; the null handle b\"NULL\" deletes nothing. Returns None.\n"
     "Raises " BAD_HANDLE("DESCipher")},
    BLOCK_CIPHER_NEW(DESCipher, "a DES cipher object", "key exactly 8 bytes (weak keys accepted)",
                     ", a key not 8 bytes long"),

    BLOCK_CIPHER_ENTRIES(IDEACipher),
    BLOCK_CIPHER_NEW(IDEACipher, "an IDEA cipher object", "key exactly 16 bytes", ", a key not 16 bytes long"),

    BLOCK_CIPHER_ENTRIES(BlowfishCipher),
    BLOCK_CIPHER_NEW(BlowfishCipher, "a Blowfish cipher object", "key 1 byte or more (the first 72 used)", ""),

    BLOCK_CIPHER_ENTRIES(RC5Cipher),
    {"new_RC5Cipher",
     SIGNATURE("new_RC5Cipher", "key, mode, iv, rounds, /")
     "Make an RC5-32 cipher object and return its handle; key 1 to 255 bytes, mode ECB, CBC or CFB, "
     "iv 8 bytes (ignored in ECB), rounds 8, 12 or 16 (any other value means 16).\n"
     "Raises ValueError for an empty key, a key over 255 bytes or an unsupported mode, TypeError for an IV "
     "that is not 8 bytes in CBC or CFB."},

    // ---- RC4 ----
    GETMODE_ALIAS(RC4Cipher),
    {"RC4Cipher_decrypt",
     SIGNATURE("RC4Cipher_decrypt", "handle, data, /")
     "XOR data with the next bytes of the keystream and return the result; the same as RC4Cipher_encrypt.\n"
     "Raises " BAD_HANDLE("RC4Cipher")},
    {"RC4Cipher_encrypt",
     SIGNATURE("RC4Cipher_encrypt", "handle, data, /")
     "XOR data with the next bytes of the keystream and return the result; the keystream goes on.\n"
     "Raises " BAD_HANDLE("RC4Cipher")},
    {"new_RC4Cipher",
     SIGNATURE("new_RC4Cipher", "key, mode, /")
     "Make an RC4 cipher object and return its handle; key 1 byte or more, mode must be ECB (1).\n"
     "Raises ValueError for an empty key or a mode other than ECB."},

    BLOCK_CIPHER_ENTRIES(RC2Cipher),
    BLOCK_CIPHER_NEW(RC2Cipher, "an RC2 cipher object (1024 effective key bits)",
                     "key 1 byte or more (the first 128 used)", ""),

    // ---- the root classes ----
    GETMODE_ALIAS(BlockCipher),
    {"BlockCipher_decrypt",
     SIGNATURE("BlockCipher_decrypt", "handle, data, /")
     "Alias of StreamCipher_decrypt: the root class's decrypt, which decrypts nothing.\n"
     "Raises SystemError \"not supported\" for every live cipher object; TypeError, naming "
     "StreamCipher_decrypt, if handle names no live cipher object."},
    {"BlockCipher_encrypt",
     SIGNATURE("BlockCipher_encrypt", "handle, data, /")
     "Alias of StreamCipher_encrypt: the root class's encrypt, which encrypts nothing.\n"
     "Raises SystemError \"not supported\" for every live cipher object; TypeError, naming "
     "StreamCipher_encrypt, if handle names no live cipher object."},
    {"BlockCipher_reinit",
     SIGNATURE("BlockCipher_reinit", "handle, iv, /")
     "Set any block cipher's IV to iv and its CFB position to 0; returns None.\n"
     "Raises TypeError if iv is not 8 bytes (object unchanged) or if handle names no live block cipher."},
    {"new_BlockCipher",
     SIGNATURE("new_BlockCipher", "key, mode, iv, /")
     "Make a root block-cipher object, checked like every block cipher but unable to encrypt, and return "
     "its handle; key 1 byte or more, mode ECB, CBC or CFB, iv 8 bytes (ignored in ECB).\n"
     "Raises ValueError for an empty key or an unsupported mode, TypeError for an IV that is not 8 bytes "
     "in CBC or CFB."},

    {"StreamCipher_getmode",
     SIGNATURE("StreamCipher_getmode", "handle, /")
     "Return the mode of any cipher object (1 ECB, 2 CBC, 3 CFB).\n"
     "Raises " BAD_HANDLE("cipher")},
    {"StreamCipher_decrypt",
     SIGNATURE("StreamCipher_decrypt", "handle, data, /")
     "The root class's decrypt, which decrypts nothing; use <Class>_decrypt.\n"
     "Raises SystemError \"not supported\" for every live cipher object, " BAD_HANDLE("cipher")},
    {"StreamCipher_encrypt",
     SIGNATURE("StreamCipher_encrypt", "handle, data, /")
     "The root class's encrypt, which encrypts nothing; use <Class>_encrypt.\n"
     "Raises SystemError \"not supported\" for every live cipher object, " BAD_HANDLE("cipher")},
    {"delete_StreamCipher",
     SIGNATURE("delete_StreamCipher", "handle, /")
     "Delete any cipher object; the null handle b\"NULL\" deletes nothing. Returns None.\n"
     "Raises " BAD_HANDLE("cipher")},
    {"new_StreamCipher",
     SIGNATURE("new_StreamCipher", "key, mode, /")
     "Make a root cipher object, which stores mode (any int) and cannot encrypt, and return its handle.\n"
     "Raises TypeError or OverflowError for a mode that is not an int in C int range."},

    // ---- hex ----
    {"hex2str",
     SIGNATURE("hex2str", "hexdata, /")
     "Return the bytes that the hex digits spell; upper and lower case are both read.\n"
     "Raises TypeError for an argument that is neither bytes-like nor str, or of odd length; "
     "ValueError for a character that is not a hex digit."},
    {"str2hex",
     SIGNATURE("str2hex", "data, /")
     "Return data as lower-case hex digits, two per byte, high half first (bytes).\n"
     "Raises TypeError \"str2hex() needs string argument\" for anything but a bytes-like object."},
};

#undef SIGNATURE
#undef BAD_HANDLE

// One text per function.
static_assert(std::size(kDocstrings) == kFunctionCount);

// Each text opens with its own entry's name and a parenthesis: the interpreter
// reads a signature only from a text that does.
constexpr bool opens_with_own_signature(const Docstring& d) {
    std::string_view name(d.name), text(d.text);
    return text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '(' &&
           text.find(")\n--\n\n") != std::string_view::npos;
}
constexpr bool all_open_with_own_signature() {
    for (const Docstring& d : kDocstrings)
        if (!opens_with_own_signature(d)) return false;
    return true;
}
static_assert(all_open_with_own_signature());

// help() shows a text as it is, so its lines are wrapped here, once, at spaces,
// to fit a terminal with the four columns help() indents them by. The
// signature block is left alone.
constexpr size_t kLineWidth = 75;

std::string wrapped(std::string_view text) {
    constexpr std::string_view kSignatureEnd = ")\n--\n\n";
    size_t body = text.find(kSignatureEnd) + kSignatureEnd.size();
    std::string out(text.substr(0, body));
    std::string_view rest = text.substr(body);
    while (true) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        while (line.size() > kLineWidth) {
            size_t cut = line.rfind(' ', kLineWidth);
            if (cut == std::string_view::npos || cut == 0) break;
            out.append(line.substr(0, cut)).push_back('\n');
            line.remove_prefix(cut + 1);
        }
        out.append(line);
        if (newline == std::string_view::npos) return out;
        out.push_back('\n');
        rest.remove_prefix(newline + 1);
    }
}

}  // namespace

void attach_docstrings(PyMethodDef* table) {
    // Never freed: the function objects that point at these live until the process ends.
    static std::string* const texts = new (std::nothrow) std::string[std::size(kDocstrings)];
    for (PyMethodDef* entry = table; entry->ml_name; ++entry) {
        for (size_t i = 0; i < std::size(kDocstrings); ++i) {
            if (std::strcmp(kDocstrings[i].name, entry->ml_name) != 0) continue;
            entry->ml_doc = kDocstrings[i].text;   // as written, should memory be short
            if (texts) {
                try {
                    if (texts[i].empty()) texts[i] = wrapped(kDocstrings[i].text);
                    entry->ml_doc = texts[i].c_str();
                } catch (const std::bad_alloc&) {
                }
            }
            break;
        }
    }
}

}  // namespace ocelot
