// The mode check's CAST-128 part: against libcrypto's loops, and the object
// layer's modes against their definitions.
#include "tests/native/modes_check.h"

namespace modes_check {
namespace {
CAST_KEY cast_ref;
}

void cast_against_library(const Bytes& key) {
    // Both use at most 16 key bytes, and 12 rounds for up to 10 of them.
    CAST_set_key(&cast_ref, static_cast<int>(key.size() < 16 ? key.size() : 16), key.data());
    cast128::Schedule cast;
    cast128::set_key(cast, key.data(), key.size());
    compare_all<CastPolicy>("CAST", cast, same_shape_library<cast128::Schedule, &cast_ref, CAST_ecb_encrypt,
                                                             CAST_cbc_encrypt, CAST_cfb64_encrypt>());
}

void cast_object_layer_modes(const Bytes& key) {
    cast128::Schedule cast;
    cast128::set_key(cast, key.data(), key.size());
    new_modes<CastPolicy>("CAST", cast);
}

}  // namespace modes_check
