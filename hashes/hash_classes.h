// The four concrete hash classes.
#pragma once
#include "hashes/digest_policies.h"
#include "hashes/hash.h"

namespace ocelot {

class MD2Hash : public HashOf<Md2Policy> {
public:
    using HashOf::HashOf;
};

class MD5Hash : public HashOf<Md5Policy> {
public:
    using HashOf::HashOf;
};

class SHAHash : public HashOf<Sha1Policy> {
public:
    using HashOf::HashOf;
};

class RIPEMDHash : public HashOf<Ripemd160Policy> {
public:
    using HashOf::HashOf;
};

}  // namespace ocelot
