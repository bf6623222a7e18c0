#include "hashes/hash.h"

namespace ocelot {

DigestRefusal Hash::digest(uint8_t (&)[kMaxDigestBytes], size_t*) const { return kCannotHash; }

}  // namespace ocelot
