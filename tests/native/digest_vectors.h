// A digest class against a vectors file of "count message digest" lines:
// the message (hex, "-" for none) absorbed count times must give the digest.
#pragma once
#include <cstdint>
#include <string>

#include "hashes/hash.h"
#include "tests/native/check.h"

namespace check {

template <class H>
void digest_known_answers(const std::string& path, const char* name, int at_least) {
    int seen = 0;
    for (const auto& row : read_vectors(path)) {
        if (row.size() != 3) {
            expect(false, path + ": a line without count, message and digest");
            continue;
        }
        const Bytes text = from_hex(row[1]);
        H h(ocelot::ByteView{});
        for (long i = std::stol(row[0]); i > 0; --i) h.update({text.data(), text.size()});
        uint8_t d[ocelot::kMaxDigestBytes];
        size_t n = 0;
        h.digest(d, &n);
        expect(to_hex(d, n) == row[2], std::string(name) + " " + row[0] + " " + row[1]);
        ++seen;
    }
    expect(seen >= at_least, std::string("all of the ") + name + " answers in " + path + " read");
}

}  // namespace check
