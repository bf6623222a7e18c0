// The mode check's RC5 part, which libcrypto does not have: split-invariance,
// in-place operation and round trips at every round count, and the
// many-block functions against the one-block rounds.
#include "tests/native/modes_check.h"

namespace modes_check {

void rc5_self_consistent() {
    for (int rounds : {8, 12, 16}) {
        rc5::Schedule rc5;
        const Bytes key = random_bytes(below(256));
        rc5::set_key(rc5, key.data(), key.size(), rounds);
        const std::string name = "RC5-" + std::to_string(rounds);
        Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() { self_consistent_all<P>(name.c_str(), rc5); });
        // The many-block functions (on the SIMD lanes for whole passes, where
        // the processor has them) against the one-block rounds.
        for (int trial = 0; trial < 20; ++trial) {
            const size_t blocks = below(100);
            const Bytes msg = random_bytes(8 * blocks);
            Bytes a(msg.size()), b(msg.size()), d(msg.size());
            Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() {
                P::encrypt_blocks(rc5, msg.data(), a.data(), blocks);
                for (size_t i = 0; i < blocks; ++i) P::encrypt_block(rc5, msg.data() + 8 * i, b.data() + 8 * i);
                P::decrypt_blocks(rc5, a.data(), d.data(), blocks);
            });
            expect(a == b, name + " lanes against one block");
            expect(d == msg, name + " lanes decrypt");
        }
    }
}

}  // namespace modes_check
