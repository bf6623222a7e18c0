// The modes of operation, by the numbers callers choose them with. A new mode
// is its own file and one more entry here.
#pragma once
#include "ciphers/mode_cbc.h"
#include "ciphers/mode_cfb64.h"
#include "ciphers/mode_ecb.h"

namespace ocelot {

enum Mode : int { ECB = 1, CBC = 2, CFB = 3 };

namespace modes {

constexpr bool known(int mode) { return mode == ECB || mode == CBC || mode == CFB; }

// f called with the mode object (Ecb, Cbc or Cfb64) of a known mode.
template <class F>
decltype(auto) with_mode(int mode, F&& f) {
    switch (mode) {
    case ECB: return f(Ecb{});
    case CBC: return f(Cbc{});
    default: return f(Cfb64{});
    }
}

}  // namespace modes
}  // namespace ocelot
