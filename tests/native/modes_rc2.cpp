// The mode check's RC2 part: against libcrypto's loops, and the object
// layer's modes against their definitions.
#include "tests/native/modes_check.h"

namespace modes_check {
namespace {
RC2_KEY rc2_ref;
}

void rc2_against_library(const Bytes& key) {
    // The library's functions, over the library's own schedule of the same key, are the reference.
    RC2_set_key(&rc2_ref, static_cast<int>(key.size()), key.data(), 1024);
    rc2::Schedule rc2;
    rc2::set_key(rc2, key.data(), key.size(), 1024);
    compare_all<Rc2Policy>("RC2", rc2, same_shape_library<rc2::Schedule, &rc2_ref, RC2_ecb_encrypt, RC2_cbc_encrypt,
                                                          RC2_cfb64_encrypt>());
    long_messages<Rc2Policy>("RC2", rc2);
}

void rc2_object_layer_modes(const Bytes& key) {
    rc2::Schedule rc2;
    rc2::set_key(rc2, key.data(), key.size(), 1024);
    new_modes<Rc2Policy>("RC2", rc2);
}

}  // namespace modes_check
