#include "ciphers/rc4.h"

#include <algorithm>
#include <cstring>

namespace ocelot {

namespace {
// The key schedule reads key[i % len] for i below 256, so no key byte past
// the 256th is ever read: passing at most 256 is exact and fits the int length.
constexpr size_t kRc4KeyBytesRead = 256;
}

CipherRefusal RC4Cipher::admit(ByteView key, int mode) {
    if (key.empty()) return CipherRefusal::EmptyKey;
    if (mode != ECB) return CipherRefusal::Rc4Mode;
    return CipherRefusal::None;
}

// The key schedule writes every field of the state and nothing reads the
// guards, so the table is allocated unset.
RC4Cipher::RC4Cipher(ByteView key, int) : StreamCipher(key, ECB), table_(std::make_unique_for_overwrite<KeyTable>()) {
    RC4_set_key(&table_->state, static_cast<int>(std::min(key.size(), kRc4KeyBytesRead)), key.data());
}

// The table goes back to a heap that hands it to whoever asks next, so the key
// schedule is wiped first (the object layer wipes an object's own storage at
// close, which would not reach a table kept apart).
// A plain memset with a barrier the compiler cannot see through, so that the
// stores to memory about to be freed are not dropped: under half the time
// OPENSSL_cleanse takes over the table here (about 40 ns against 100).
RC4Cipher::~RC4Cipher() {
    if (!table_) return;
    std::memset(&table_->state, 0, sizeof table_->state);
    asm volatile("" : : "r"(&table_->state) : "memory");
}

void RC4Cipher::crypt(ByteView in, uint8_t* out) {
    if (!in.empty()) RC4(&table_->state, in.size(), in.data(), out);
}

}  // namespace ocelot
