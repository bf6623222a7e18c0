// The mode check's DES part: against libcrypto's loops over its own
// schedule of the same key, and the object layer's modes against their
// definitions.
#include "tests/native/modes_check.h"

namespace modes_check {
namespace {
DES_key_schedule des_ref;
}

void des_against_library(const Bytes& key) {
    DES_set_key_unchecked(const_cblock(key.data()), &des_ref);
    DesPolicy::Schedule des;
    des::set_key(des, key.data());
    compare_all<DesPolicy>("DES", des, Library<DesPolicy::Schedule>{
        [](const DesPolicy::Schedule&, const uint8_t* in, uint8_t* out, bool e) {
            DES_ecb_encrypt(const_cblock(in), cblock(out), &des_ref, dir(e)); },
        [](const DesPolicy::Schedule&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, bool e) {
            DES_ncbc_encrypt(in, out, static_cast<long>(n), &des_ref, cblock(iv), dir(e)); },
        [](const DesPolicy::Schedule&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, int* pos, bool e) {
            DES_cfb64_encrypt(in, out, static_cast<long>(n), &des_ref, cblock(iv), pos, dir(e)); }});
}

void des_object_layer_modes(const Bytes& key) {
    DesPolicy::Schedule des;
    des::set_key(des, key.data());
    new_modes<DesPolicy>("DES", des);
}

}  // namespace modes_check
