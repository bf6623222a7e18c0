// The mode check's two-key triple DES part: against libcrypto's loops over
// its own schedules of the same key, and the object layer's modes against
// their definitions.
#include "tests/native/modes_check.h"

namespace modes_check {
namespace {
DES_key_schedule des_ref1, des_ref2;
}

void des3_against_library(const Bytes& key) {
    DES_set_key_unchecked(const_cblock(key.data()), &des_ref1);
    DES_set_key_unchecked(const_cblock(key.data() + 8), &des_ref2);
    using S3 = Des3Policy::Schedule;
    S3 des3;
    des::set_key(des3, key.data());
    compare_all<Des3Policy>("DES3", des3, Library<S3>{
        [](const S3&, const uint8_t* in, uint8_t* out, bool e) {
            DES_ecb3_encrypt(const_cblock(in), cblock(out), &des_ref1, &des_ref2, &des_ref1, dir(e)); },
        [](const S3&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, bool e) {
            DES_ede3_cbc_encrypt(in, out, static_cast<long>(n), &des_ref1, &des_ref2, &des_ref1, cblock(iv), dir(e)); },
        [](const S3&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, int* pos, bool e) {
            DES_ede3_cfb64_encrypt(in, out, static_cast<long>(n), &des_ref1, &des_ref2, &des_ref1, cblock(iv), pos,
                                   dir(e)); }});
}

void des3_object_layer_modes(const Bytes& key) {
    Des3Policy::Schedule des3;
    des::set_key(des3, key.data());
    new_modes<Des3Policy>("DES3", des3);
}

}  // namespace modes_check
