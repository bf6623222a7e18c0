// The mode check's RC5 part for the object layer's modes against their
// definitions (a file apart from modes_rc5.cpp: every round count's policy
// is instantiated for every mode and lane count).
#include "tests/native/modes_check.h"

namespace modes_check {

void rc5_object_layer_modes(const Bytes& key) {
    rc5::Schedule rc5;
    rc5::set_key(rc5, key.data(), key.size(), 12);
    Rc5Policies::with_policy(rc5, [&]<BlockPolicy P>() { new_modes<P>("RC5-12", rc5); });
}

}  // namespace modes_check
