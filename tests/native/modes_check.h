// What the mode check's parts share: the references' shapes, the trials,
// the comparisons of the module's modes with a library's loops and with each
// mode's definition, and the parts themselves, one per cipher. Each part is
// a file of its own (modes_<cipher>.cpp), since the instantiations for every
// policy, mode and lane count in one file made it by far the longest compile
// of the checks; main (modes_check.cpp) calls them in one fixed order, so a
// seed draws the same cases however the parts are built.
#pragma once
#include "tests/native/libcrypto_oracle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ciphers/blowfish/blowfish.h"
#include "ciphers/cast128/cast.h"
#include "ciphers/des/des.h"
#include "ciphers/idea/idea.h"
#include "ciphers/engine/modes.h"
#include "ciphers/rc2/rc2.h"
#include "ciphers/rc5/rc5.h"
#include "tests/native/check.h"

namespace modes_check {

using namespace ocelot;
using namespace check;

inline size_t below(size_t n) { return static_cast<size_t>(rng() % n); }

// The same policy with its one-block functions run L blocks at a time, so
// that the modes take their grouped paths.
template <BlockPolicy P, size_t L>
struct Laned : P {
    static constexpr size_t kLanes = L;
    static void encrypt_blocks(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        for (size_t i = 0; i < blocks; ++i) P::encrypt_block(s, in + 8 * i, out + 8 * i);
    }
    static void decrypt_blocks(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        for (size_t i = 0; i < blocks; ++i) P::decrypt_block(s, in + 8 * i, out + 8 * i);
    }
};

// A message cut into calls; ECB and CBC pieces are whole blocks.
inline std::vector<size_t> random_split(size_t n, bool whole_blocks) {
    std::vector<size_t> pieces;
    while (n > 0) {
        size_t piece = 1 + below(n < 70 ? n : 70);
        if (whole_blocks) piece = piece < 8 ? 8 : piece - piece % 8;
        pieces.push_back(piece);
        n -= piece;
    }
    return pieces;
}

// What a reference does to a whole message, piece by piece.
using RefCall = void (*)(const void* key, const uint8_t* in, uint8_t* out, size_t n, ChainingState& st, bool enc);

template <BlockPolicy P, class M>
void ours(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, ChainingState& st, bool enc) {
    if (enc) M::template encrypt<P>(s, in, out, n, st); else M::template decrypt<P>(s, in, out, n, st);
}

struct Outcome {
    Bytes out;
    ChainingState state;
};

template <class Call>
Outcome run_pieces(const Bytes& in, const std::vector<size_t>& pieces, ChainingState st, bool in_place, Call call) {
    Outcome o{in_place ? in : Bytes(in.size()), st};
    size_t at = 0;
    for (size_t piece : pieces) {
        call(in_place ? o.out.data() + at : in.data() + at, o.out.data() + at, piece, o.state);
        at += piece;
    }
    return o;
}

inline bool same(const Outcome& a, const Outcome& b, bool with_position) {
    return a.out == b.out && std::memcmp(a.state.iv, b.state.iv, 8) == 0 &&
           (!with_position || a.state.cfb_position == b.state.cfb_position);
}

// The library's functions for one cipher, over one schedule.
template <class Schedule>
struct Library {
    void (*ecb)(const Schedule&, const uint8_t*, uint8_t*, bool);
    void (*cbc)(const Schedule&, const uint8_t*, uint8_t*, size_t, uint8_t*, bool);
    void (*cfb)(const Schedule&, const uint8_t*, uint8_t*, size_t, uint8_t*, int*, bool);
};

// One trial's message for mode M: up to 300 bytes (whole blocks where M
// wants them), a random IV and CFB position, and the message cut into calls.
struct Trial {
    size_t n;
    Bytes msg;
    ChainingState start;
    std::vector<size_t> pieces;
};

template <class M>
Trial draw_trial() {
    Trial t;
    const bool whole = M::kWholeBlocks;
    t.n = below(300);
    if (whole) t.n -= t.n % 8;
    t.msg = random_bytes(t.n);
    std::memcpy(t.start.iv, random_bytes(8).data(), 8);
    t.start.cfb_position = whole ? 0 : static_cast<int>(below(8));
    t.pieces = random_split(t.n, whole);
    return t;
}

template <BlockPolicy P, class M, class Schedule>
void compare_mode(const char* name, const char* mode, const Schedule& s, const Library<Schedule>& lib) {
    for (int trial = 0; trial < 60; ++trial) {
        const bool whole = M::kWholeBlocks;
        const Trial t = draw_trial<M>();
        const size_t n = t.n;
        const Bytes& msg = t.msg;
        const ChainingState& start = t.start;
        const std::vector<size_t>& pieces = t.pieces;
        for (bool enc : {true, false}) {
            const Outcome want = run_pieces(msg, pieces, start, false, [&](const uint8_t* in, uint8_t* out, size_t k,
                                                                            ChainingState& st) {
                if (std::strcmp(mode, "ECB") == 0) {
                    for (size_t at = 0; at < k; at += 8) lib.ecb(s, in + at, out + at, enc);
                } else if (std::strcmp(mode, "CBC") == 0) {
                    lib.cbc(s, in, out, k, st.iv, enc);
                } else {
                    lib.cfb(s, in, out, k, st.iv, &st.cfb_position, enc);
                }
            });
            auto check = [&]<class Q>(const char* lanes) {
                for (bool in_place : {false, true}) {
                    const Outcome got = run_pieces(msg, pieces, start, in_place,
                                                   [&](const uint8_t* in, uint8_t* out, size_t k, ChainingState& st) {
                                                       ours<Q, M>(s, in, out, k, st, enc);
                                                   });
                    expect(same(got, want, !whole),
                           std::string(name) + " " + mode + (enc ? " encrypt" : " decrypt") + " lanes " + lanes +
                               (in_place ? " in place" : "") + " n=" + std::to_string(n) + " pieces=" +
                               std::to_string(pieces.size()));
                }
            };
            check.template operator()<P>("own");
            check.template operator()<Laned<P, 3>>("3");
            check.template operator()<Laned<P, 4>>("4");
        }
    }
}

template <BlockPolicy P, class Schedule>
void compare_all(const char* name, const Schedule& s, const Library<Schedule>& lib) {
    compare_mode<P, modes::Ecb>(name, "ECB", s, lib);
    compare_mode<P, modes::Cbc>(name, "CBC", s, lib);
    compare_mode<P, modes::Cfb64>(name, "CFB", s, lib);
}

inline int dir(bool enc) { return enc ? 1 : 0; }
inline auto* cblock(uint8_t* p) { return reinterpret_cast<DES_cblock*>(p); }
inline auto* const_cblock(const uint8_t* p) { return reinterpret_cast<const_DES_cblock*>(const_cast<uint8_t*>(p)); }

// The library's calls for a cipher whose ECB, CBC and CFB-64 functions share
// one shape, (in, out[, length], key[, iv[, position]], direction): RC2,
// Blowfish and CAST, over the library's schedule at Key.
template <class Schedule, auto* Key, auto Ecb, auto Cbc, auto Cfb>
Library<Schedule> same_shape_library() {
    return {
        [](const Schedule&, const uint8_t* in, uint8_t* out, bool e) { Ecb(in, out, Key, dir(e)); },
        [](const Schedule&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, bool e) {
            Cbc(in, out, static_cast<long>(n), Key, iv, dir(e)); },
        [](const Schedule&, const uint8_t* in, uint8_t* out, size_t n, uint8_t* iv, int* pos, bool e) {
            Cfb(in, out, static_cast<long>(n), Key, iv, pos, dir(e)); }};
}

// Without a reference: one piece and many give the same bytes and state,
// in place as out of it, and decryption undoes encryption.
template <BlockPolicy P, class M>
void self_consistent(const char* name, const char* mode, const typename P::Schedule& s) {
    for (int trial = 0; trial < 60; ++trial) {
        const Trial t = draw_trial<M>();
        const size_t n = t.n;
        const Bytes& msg = t.msg;
        const ChainingState& start = t.start;
        const std::vector<size_t>& pieces = t.pieces;
        auto call = [&](bool enc) {
            return [&s, enc](const uint8_t* in, uint8_t* out, size_t k, ChainingState& st) { ours<P, M>(s, in, out, k, st, enc); };
        };
        const std::string what = std::string(name) + " " + mode + " n=" + std::to_string(n);
        const Outcome whole_msg = run_pieces(msg, {n}, start, false, call(true));
        expect(same(run_pieces(msg, pieces, start, false, call(true)), whole_msg, true), what + " split encrypt");
        expect(same(run_pieces(msg, pieces, start, true, call(true)), whole_msg, true), what + " in-place encrypt");
        const Outcome back = run_pieces(whole_msg.out, pieces, start, false, call(false));
        expect(back.out == msg, what + " round trip");
        expect(same(run_pieces(whole_msg.out, pieces, start, true, call(false)), back, true), what + " in-place decrypt");
    }
}

template <BlockPolicy P>
void self_consistent_all(const char* name, const typename P::Schedule& s) {
    self_consistent<P, modes::Ecb>(name, "ECB", s);
    self_consistent<P, modes::Cbc>(name, "CBC", s);
    self_consistent<P, modes::Cfb64>(name, "CFB", s);
}

// The object layer's modes (OFB, CFB-8, CFB-1, CTR), which the library's
// low-level functions do not all have, against each mode's definition
// written here over the policy's one-block encryption: every cipher, its own
// lanes and 3 and 4 side by side (the grouped paths and their tails), random
// lengths, splits and counter starts, in place and not, both directions.
enum class NewMode { Ofb, Cfb8, Cfb1, Ctr };

template <BlockPolicy P>
Bytes by_definition(NewMode mode, const typename P::Schedule& s, const uint8_t* iv, size_t counter_bytes,
                    const Bytes& in, bool enc) {
    Bytes out(in.size());
    uint8_t reg[8], k[8];
    std::memcpy(reg, iv, 8);
    for (size_t i = 0; i < in.size(); ++i) {
        switch (mode) {
        case NewMode::Ofb:
            if (i % 8 == 0) P::encrypt_block(s, reg, reg);
            out[i] = static_cast<uint8_t>(in[i] ^ reg[i % 8]);
            break;
        case NewMode::Ctr:
            if (i % 8 == 0) {
                P::encrypt_block(s, reg, k);
                for (size_t b = 7; b + counter_bytes >= 8; --b)   // the counter's bytes, last first
                    if (++reg[b] != 0 || b == 0) break;
            }
            out[i] = static_cast<uint8_t>(in[i] ^ k[i % 8]);
            break;
        case NewMode::Cfb8: {
            P::encrypt_block(s, reg, k);
            out[i] = static_cast<uint8_t>(in[i] ^ k[0]);
            std::memmove(reg, reg + 1, 7);
            reg[7] = enc ? out[i] : in[i];
            break;
        }
        case NewMode::Cfb1: {
            unsigned y = 0;
            for (int bit = 7; bit >= 0; --bit) {
                P::encrypt_block(s, reg, k);
                const unsigned x = (in[i] >> bit) & 1u, r = x ^ (k[0] >> 7);
                y |= r << bit;
                const unsigned feed = enc ? r : x;
                for (int b = 0; b < 7; ++b) reg[b] = static_cast<uint8_t>((reg[b] << 1) | (reg[b + 1] >> 7));
                reg[7] = static_cast<uint8_t>((reg[7] << 1) | feed);
            }
            out[i] = static_cast<uint8_t>(y);
            break;
        }
        }
    }
    return out;
}

template <BlockPolicy P, class M>
void new_mode(NewMode mode, const char* name, const char* mode_name, const typename P::Schedule& s) {
    for (int trial = 0; trial < 40; ++trial) {
        const size_t n = below(mode == NewMode::Cfb1 ? 80 : 300);
        const Bytes msg = random_bytes(n);
        const Bytes iv = random_bytes(8);
        // a short counter near its end at times, so that it wraps within its bytes
        const size_t counter_bytes = 1 + below(8);
        ChainingState start;
        if (mode == NewMode::Ctr) {
            Bytes block = iv;
            if (below(2)) std::memset(block.data() + 8 - counter_bytes, 0xff, counter_bytes);
            modes::Ctr::start(start, block.data(), counter_bytes);
        } else {
            std::memcpy(start.iv, iv.data(), 8);
        }
        const std::vector<size_t> pieces = random_split(n, false);
        for (bool enc : {true, false}) {
            const Bytes want = by_definition<P>(mode, s, start.iv, counter_bytes, msg, enc);
            ChainingState after;
            bool first = true;
            auto check = [&]<class Q>(const char* lanes) {
                for (bool in_place : {false, true}) {
                    const Outcome got = run_pieces(msg, pieces, start, in_place,
                                                   [&](const uint8_t* in, uint8_t* out, size_t k, ChainingState& st) {
                                                       ours<Q, M>(s, in, out, k, st, enc);
                                                   });
                    if (first) after = got.state, first = false;
                    expect(got.out == want && std::memcmp(got.state.iv, after.iv, 8) == 0 &&
                               got.state.cfb_position == after.cfb_position,
                           std::string(name) + " " + mode_name + (enc ? " encrypt" : " decrypt") + " lanes " + lanes +
                               (in_place ? " in place" : "") + " n=" + std::to_string(n));
                }
            };
            check.template operator()<P>("own");
            check.template operator()<Laned<P, 3>>("3");
            check.template operator()<Laned<P, 4>>("4");
        }
    }
}

template <BlockPolicy P>
void new_modes(const char* name, const typename P::Schedule& s) {
    new_mode<P, modes::Ofb>(NewMode::Ofb, name, "OFB", s);
    new_mode<P, modes::Cfb8>(NewMode::Cfb8, name, "CFB-8", s);
    new_mode<P, modes::Cfb1>(NewMode::Cfb1, name, "CFB-1", s);
    new_mode<P, modes::Ctr>(NewMode::Ctr, name, "CTR", s);
}

// The policy's one-block functions alone, for the modes' one-block paths.
template <BlockPolicy P>
struct OneBlock {
    using Schedule = typename P::Schedule;
    static constexpr size_t kLanes = 1;
    static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { P::encrypt_block(s, in, out); }
    static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) { P::decrypt_block(s, in, out); }
};

// Messages long enough for several of the policy's batches of kLanes, with
// a remainder through its tail groups and one block at a time (the trials
// above stay below one batch of the widest policies): CBC and CFB-64 against
// the same modes over the policy's one-block functions, in place and not,
// both directions, from a random IV and CFB position.
template <BlockPolicy P>
void long_messages(const char* name, const typename P::Schedule& s) {
    using R = RegistersOf<P>;
    for (size_t blocks : {R::kLanes - 1, 2 * R::kLanes + kTailLanesOf<R> + 5, 3 * R::kLanes}) {
        for (int cfb = 0; cfb < 2; ++cfb) {
            const size_t n = 8 * blocks + (cfb ? below(8) : 0);
            const Bytes msg = random_bytes(n);
            ChainingState start;
            std::memcpy(start.iv, random_bytes(8).data(), 8);
            start.cfb_position = cfb ? static_cast<int>(below(8)) : 0;
            for (bool enc : {true, false}) {
                auto run = [&]<BlockPolicy Q>(const uint8_t* in, uint8_t* out, ChainingState& st) {
                    if (cfb) {
                        if (enc) modes::Cfb64::encrypt<Q>(s, in, out, n, st);
                        else modes::Cfb64::decrypt<Q>(s, in, out, n, st);
                    } else {
                        if (enc) modes::Cbc::encrypt<Q>(s, in, out, n, st);
                        else modes::Cbc::decrypt<Q>(s, in, out, n, st);
                    }
                };
                ChainingState a = start, b = start, c = start;
                Bytes want(n), got(n), in_place = msg;
                run.template operator()<OneBlock<P>>(msg.data(), want.data(), a);
                run.template operator()<P>(msg.data(), got.data(), b);
                run.template operator()<P>(in_place.data(), in_place.data(), c);
                const bool chain_same = std::memcmp(a.iv, b.iv, 8) == 0 && std::memcmp(a.iv, c.iv, 8) == 0 &&
                                        a.cfb_position == b.cfb_position && a.cfb_position == c.cfb_position;
                expect(got == want && in_place == want && chain_same,
                       std::string(name) + (cfb ? " CFB" : " CBC") + (enc ? " encrypt" : " decrypt") +
                           " long message of " + std::to_string(n) + " bytes");
            }
        }
    }
}

// The parts. A key is drawn once by the caller and shared, as one seed's
// cases always have been; the parts without a key draw their own.
void rc2_against_library(const Bytes& key);
void blowfish_against_library(const Bytes& key);
void cast_against_library(const Bytes& key);
void des_against_library(const Bytes& key);    // 16 bytes: DES takes the first 8
void des3_against_library(const Bytes& key);
void idea_self_consistent();
void rc5_self_consistent();

void rc2_object_layer_modes(const Bytes& key);
void blowfish_object_layer_modes(const Bytes& key);
void cast_object_layer_modes(const Bytes& key);
void des_object_layer_modes(const Bytes& key);
void des3_object_layer_modes(const Bytes& key);
void idea_object_layer_modes(const Bytes& key);
void rc5_object_layer_modes(const Bytes& key);

}  // namespace modes_check
