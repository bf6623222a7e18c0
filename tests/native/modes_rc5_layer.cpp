// The mode check's RC5 part for the object layer's modes against their
// definitions (a file apart from modes_rc5.cpp: every round count's policy
// is instantiated for every mode and lane count).
#include "tests/native/modes_check.h"

namespace modes_check {

void rc5_ctr_runs(const Bytes& key);
void rc5_cbc_passes(const Bytes& key);
void rc5_cfb_passes(const Bytes& key);

void rc5_object_layer_modes(const Bytes& key) {
    rc5::Schedule rc5;
    rc5::set_key(rc5, key.data(), key.size(), 12);
    Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() { new_modes<P>("RC5-12", rc5); });
    rc5_ctr_runs(key);
    rc5_cbc_passes(key);
    rc5_cfb_passes(key);
}

// CBC decryption over several of the lanes' passes, which XOR each block
// with the ciphertext before it as they store: against the definition over
// the one-block decryption, in place and not, in one piece and in pieces
// that start and end anywhere, every round count.
void rc5_cbc_passes(const Bytes& key) {
    for (int rounds : {8, 12, 16}) {
        rc5::Schedule rc5;
        rc5::set_key(rc5, key.data(), key.size(), rounds);
        Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() {
            for (int trial = 0; trial < 16; ++trial) {
                const size_t blocks = below(12 * rc5::simd::kBlocks);
                const Bytes msg = random_bytes(8 * blocks);
                const Bytes iv = random_bytes(8);
                Bytes want(msg.size());
                for (size_t i = 0; i < blocks; ++i) {
                    P::decrypt_block(rc5, msg.data() + 8 * i, want.data() + 8 * i);
                    const uint8_t* before = i == 0 ? iv.data() : msg.data() + 8 * (i - 1);
                    for (size_t j = 0; j < 8; ++j) want[8 * i + j] ^= before[j];
                }
                ChainingState start;
                std::memcpy(start.iv, iv.data(), 8);
                // pieces of up to three passes, so that passes start anywhere in the message
                std::vector<size_t> pieces;
                for (size_t left = blocks; left > 0;) {
                    const size_t k = 1 + below(left < 3 * rc5::simd::kBlocks ? left : 3 * rc5::simd::kBlocks);
                    pieces.push_back(8 * k);
                    left -= k;
                }
                for (bool in_place : {false, true})
                    for (const auto& split : {std::vector<size_t>{msg.size()}, pieces}) {
                        const Outcome got = run_pieces(msg, split, start, in_place,
                                                       [&](const uint8_t* in, uint8_t* out, size_t k, ChainingState& st) {
                                                           modes::Cbc::decrypt<P>(rc5, in, out, k, st);
                                                       });
                        expect(got.out == want && (blocks == 0 || std::memcmp(got.state.iv, msg.data() + msg.size() - 8, 8) == 0),
                               "RC5-" + std::to_string(rounds) + " CBC decrypt over passes" + (in_place ? " in place" : "") +
                                   (split.size() > 1 ? " in pieces" : "") + ", blocks=" + std::to_string(blocks));
                    }
            }
        });
    }
}

// CTR over several of the lanes' passes, whose counter blocks the lanes make
// in their registers within a run of the counter's last byte and take from
// memory for a pass that crosses into the next: starts within two passes of
// a run's end, at times with the counter's other bytes all ones so that it
// wraps within its bytes, every round count, against the definition.
void rc5_ctr_runs(const Bytes& key) {
    for (int rounds : {8, 12, 16}) {
        rc5::Schedule rc5;
        rc5::set_key(rc5, key.data(), key.size(), rounds);
        Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() {
            for (int trial = 0; trial < 24; ++trial) {
                const size_t counter_bytes = 1 + below(8);
                Bytes iv = random_bytes(8);
                if (below(3) == 0) std::memset(iv.data() + 8 - counter_bytes, 0xff, counter_bytes);
                iv[7] = static_cast<uint8_t>(255 - below(2 * rc5::simd::kBlocks));
                const Bytes msg = random_bytes(8 * below(20 * rc5::simd::kBlocks) + below(8));
                ChainingState st;
                modes::Ctr::start(st, iv.data(), counter_bytes);
                const Bytes want = by_definition<P>(NewMode::Ctr, rc5, st.iv, counter_bytes, msg, true);
                Bytes got(msg.size());
                modes::Ctr::encrypt<P>(rc5, msg.data(), got.data(), msg.size(), st);
                expect(got == want, "RC5-" + std::to_string(rounds) + " CTR over passes, counter of " +
                                        std::to_string(counter_bytes) + " bytes from " + std::to_string(iv[7]) +
                                        ", n=" + std::to_string(msg.size()));
            }
        });
    }
}

}  // namespace modes_check

namespace modes_check {

// CFB-64 decryption over several of the lanes' passes, which encrypt the
// ciphertext stream one block behind and XOR it as they store: against the
// definition, in place and not, in one piece and in pieces of any length
// (so that passes also start after a partial block), every round count.
void rc5_cfb_passes(const Bytes& key) {
    for (int rounds : {8, 12, 16}) {
        rc5::Schedule rc5;
        rc5::set_key(rc5, key.data(), key.size(), rounds);
        Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() {
            for (int trial = 0; trial < 16; ++trial) {
                const Bytes msg = random_bytes(below(8 * 12 * rc5::simd::kBlocks));
                const Bytes iv = random_bytes(8);
                Bytes want(msg.size());
                for (size_t i = 0; i < msg.size(); i += 8) {
                    uint8_t k[8];
                    P::encrypt_block(rc5, i == 0 ? iv.data() : msg.data() + i - 8, k);
                    for (size_t j = i; j < i + 8 && j < msg.size(); ++j) want[j] = static_cast<uint8_t>(msg[j] ^ k[j - i]);
                }
                ChainingState start;
                std::memcpy(start.iv, iv.data(), 8);
                std::vector<size_t> pieces;
                for (size_t left = msg.size(); left > 0;) {
                    const size_t k = 1 + below(left < 24 * rc5::simd::kBlocks ? left : 24 * rc5::simd::kBlocks);
                    pieces.push_back(k);
                    left -= k;
                }
                for (bool in_place : {false, true})
                    for (const auto& split : {std::vector<size_t>{msg.size()}, pieces}) {
                        const Outcome got = run_pieces(msg, split, start, in_place,
                                                       [&](const uint8_t* in, uint8_t* out, size_t k, ChainingState& st) {
                                                           modes::Cfb64::decrypt<P>(rc5, in, out, k, st);
                                                       });
                        expect(got.out == want, "RC5-" + std::to_string(rounds) + " CFB decrypt over passes" +
                                                    (in_place ? " in place" : "") + (split.size() > 1 ? " in pieces" : "") +
                                                    ", n=" + std::to_string(msg.size()));
                    }
            }
        });
    }
}

}  // namespace modes_check
