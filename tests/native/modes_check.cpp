// The module's modes and ciphers against OpenSSL's ECB, CBC and CFB-64
// loops, for the five ciphers OpenSSL also has (RC2, Blowfish, CAST, DES and
// two-key triple DES): the module's code over its own schedule, the
// library's over the library's schedule of the same key; random keys, IVs,
// lengths, CFB positions and splits into calls, both directions, in place and
// not. Each policy also runs with 3 and 4 blocks side by side (its one-block
// functions looped), so that the grouped paths of the modes meet the same
// reference. IDEA and RC5, which OpenSSL does not have, are checked for
// split-invariance, in-place operation and round trips; their known answers
// are in the Python suite. The object layer's OFB, CFB-8, CFB-1 and CTR are
// checked for every cipher against their definitions (object_layer_modes).
// The cases are in modes_check.h and one file per cipher (modes_<cipher>.cpp).
//
// Prints each failure with the seed that found it; exits 1 on any.
#include "tests/native/modes_check.h"

using namespace modes_check;

namespace {

void library_ciphers() {
    // RC2, Blowfish and CAST are the module's own; the library's functions,
    // over the library's own schedule of the same key, are the reference.
    const Bytes key = random_bytes(1 + below(72));
    rc2_against_library(key);
    blowfish_against_library(key);
    cast_against_library(key);
    // DES and triple DES are the module's own too; the library's over its
    // own schedules of the same key are the reference.
    const Bytes dkey = random_bytes(16);
    des_against_library(dkey);
    des3_against_library(dkey);
}

void own_ciphers() {
    idea_self_consistent();
    rc5_self_consistent();
}

void object_layer_modes() {
    const Bytes key = random_bytes(16);
    rc2_object_layer_modes(key);
    blowfish_object_layer_modes(key);
    cast_object_layer_modes(key);
    des_object_layer_modes(key);
    des3_object_layer_modes(key);
    idea_object_layer_modes(key);
    rc5_object_layer_modes(key);
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t first = first_seed(argc > 1 ? argv[1] : nullptr);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 8;
    for_seeds(first, rounds, [] {
        library_ciphers();
        own_ciphers();
        object_layer_modes();
    });
    return finish(passed_over_seeds("mode checks", first, rounds));
}
