// The mode check's IDEA part, which libcrypto does not have: split-
// invariance, in-place operation and round trips, the lanes against the
// portable one-block code, and the object layer's modes against their
// definitions.
#include "tests/native/modes_check.h"

namespace modes_check {

void idea_self_consistent() {
    IdeaPolicy::Schedule idea;
    idea::set_encrypt_key(random_bytes(16).data(), idea.encrypt);
    idea::set_decrypt_key(idea.encrypt, idea.decrypt);
    self_consistent_all<IdeaPolicy>("IDEA", idea);
    self_consistent_all<IdeaPortablePolicy>("IDEA portable", idea);
    long_messages<IdeaPolicy>("IDEA", idea);
    // The lane code (SIMD where the processor has it) against the portable
    // one-block code, through the modes' grouped paths.
    for (int trial = 0; trial < 40; ++trial) {
        const size_t blocks = below(100);
        const Bytes msg = random_bytes(8 * blocks);
        Bytes a(msg.size()), b(msg.size()), c(msg.size()), d(msg.size());
        IdeaPolicy::encrypt_blocks(idea, msg.data(), a.data(), blocks);
        IdeaPortablePolicy::encrypt_blocks(idea, msg.data(), c.data(), blocks);
        for (size_t i = 0; i < blocks; ++i) IdeaPolicy::encrypt_block(idea, msg.data() + 8 * i, b.data() + 8 * i);
        expect(a == b && c == b, "IDEA lanes against one block");
        IdeaPolicy::decrypt_blocks(idea, a.data(), d.data(), blocks);
        expect(d == msg, "IDEA lanes decrypt");
    }
}

void idea_object_layer_modes(const Bytes& key) {
    IdeaPolicy::Schedule idea;
    idea::set_encrypt_key(key.data(), idea.encrypt);
    idea::set_decrypt_key(idea.encrypt, idea.decrypt);
    new_modes<IdeaPolicy>("IDEA", idea);
    new_modes<IdeaPortablePolicy>("IDEA portable", idea);
}

}  // namespace modes_check
