// The four concrete hash classes.
#pragma once
#include "hashes/algorithms.h"
#include "hashes/hash.h"

namespace ocelot {

class MD2Hash : public HashOf<Md2Algorithm> {
public:
    using HashOf::HashOf;
};

class MD5Hash : public HashOf<Md5Algorithm> {
public:
    using HashOf::HashOf;
};

class SHAHash : public HashOf<Sha1Algorithm> {
public:
    using HashOf::HashOf;
};

class RIPEMDHash : public HashOf<Ripemd160Algorithm> {
public:
    using HashOf::HashOf;
};

}  // namespace ocelot
