// The module's RIPEMD-160 against libcrypto's and Botan 2's, with no
// interpreter around any of them: 1 MiB per call (init, update, final).
//
//   g++ -std=c++20 -O3 -I. -I/usr/include/botan-2 bench/ripemd160_native.cpp
//       hashes/ripemd160.cpp hashes/ripemd160_compress.cpp -lcrypto -lbotan-2   (one line)
//   ./a.out
//
// The three digests are compared first. Each of 9 repetitions times every
// implementation (best of 8 calls), so a slow moment of the machine hits all
// alike; printed are each one's median, its spread (max - min over median),
// and the median and range of the per-repetition ratios.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/ripemd.h>
#include <botan/hash.h>
#include "hashes/ripemd160.h"
#include <cstdio>
#include <chrono>
#include <vector>
#include <algorithm>
#include <cstring>
using namespace ocelot;
using clk=std::chrono::steady_clock;
int main(){
  std::vector<uint8_t> m(1<<20); for(size_t i=0;i<m.size();i++) m[i]=(uint8_t)(i*131+7);
  auto bh=Botan::HashFunction::create("RIPEMD-160");
  uint8_t o1[20],o2[20]; RIPEMD160(m.data(),m.size(),o1); ripemd160::Context c; ripemd160::init(c); ripemd160::update(c,m.data(),m.size()); ripemd160::finish(c,o2);
  auto ob=bh->process(m); if(memcmp(o1,o2,20)||memcmp(o1,ob.data(),20)){puts("mismatch");return 1;}
  std::vector<double> A,B,C;
  auto best=[&](auto f){double b=1e9; for(int k=0;k<8;k++){auto t0=clk::now(); f(); b=std::min(b,std::chrono::duration<double>(clk::now()-t0).count());} return 1.048576/b;};
  for(int r=0;r<9;r++){
    A.push_back(best([&]{RIPEMD160(m.data(),m.size(),o1);}));
    B.push_back(best([&]{ripemd160::Context x; ripemd160::init(x); ripemd160::update(x,m.data(),m.size()); ripemd160::finish(x,o2);}));
    C.push_back(best([&]{bh->update(m.data(),m.size()); bh->final(o1);}));
  }
  auto med=[](std::vector<double> v){std::sort(v.begin(),v.end());return v[v.size()/2];};
  auto spr=[&](std::vector<double> v){return (*std::max_element(v.begin(),v.end())-*std::min_element(v.begin(),v.end()))/med(v);};
  printf("MB/s median (spread): OpenSSL %.1f (%.1f%%)  own %.1f (%.1f%%)  Botan %.1f (%.1f%%)\n",med(A),100*spr(A),med(B),100*spr(B),med(C),100*spr(C));
  std::vector<double> rb,rc; for(int i=0;i<9;i++){rb.push_back(B[i]/A[i]); rc.push_back(B[i]/C[i]);}
  printf("own/OpenSSL %.3f [%.3f..%.3f]  own/Botan %.3f [%.3f..%.3f]\n",med(rb),*std::min_element(rb.begin(),rb.end()),*std::max_element(rb.begin(),rb.end()),med(rc),*std::min_element(rc.begin(),rc.end()),*std::max_element(rc.begin(),rc.end()));
}
