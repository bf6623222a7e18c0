// The mode check's Blowfish part: against libcrypto's loops, and the object
// layer's modes against their definitions.
#include "tests/native/modes_check.h"

namespace modes_check {
namespace {
BF_KEY bf_ref;
}

void blowfish_against_library(const Bytes& key) {
    BF_set_key(&bf_ref, static_cast<int>(key.size()), key.data());
    blowfish::Schedule bf;
    blowfish::set_key(bf, key.data(), key.size());
    compare_all<BlowfishPolicy>("Blowfish", bf, same_shape_library<blowfish::Schedule, &bf_ref, BF_ecb_encrypt,
                                                                   BF_cbc_encrypt, BF_cfb64_encrypt>());
}

void blowfish_object_layer_modes(const Bytes& key) {
    blowfish::Schedule bf;
    blowfish::set_key(bf, key.data(), key.size());
    new_modes<BlowfishPolicy>("Blowfish", bf);
}

}  // namespace modes_check
