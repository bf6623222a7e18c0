// Letting other threads run while the core works on a large input.
//
// Giving up the interpreter's lock and taking it back costs a fixed amount
// (two atomic exchanges and, when another thread was waiting, a wake-up);
// below kGilReleaseMinimum bytes that costs more than it frees, above it the
// core's own work dwarfs it. The figure was measured for the fastest core
// loops (docs/reference.md gives the measurement). A build given
// -DOCELOT_GIL_RELEASE_MINIMUM=0 gives the lock up on every call, for
// bench/gil_release_cost.py to time beside one that never does.
#pragma once
#include <cstddef>

#include "module/python.h"

namespace ocelot {

#ifndef OCELOT_GIL_RELEASE_MINIMUM
#define OCELOT_GIL_RELEASE_MINIMUM (8 * 1024)
#endif
inline constexpr size_t kGilReleaseMinimum = OCELOT_GIL_RELEASE_MINIMUM;

// For the scope of one of these the calling thread does not hold the
// interpreter's lock: nothing in that scope may touch a Python object or
// call the interpreter. The lock is taken back on every way out.
class GilReleased {
public:
    GilReleased() noexcept : state_(PyEval_SaveThread()) {}
    ~GilReleased() { PyEval_RestoreThread(state_); }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

private:
    PyThreadState* state_;
};

// Runs work() with the lock given up when `bytes` is at least the minimum.
template <class F>
void run_unlocked_if_large(size_t bytes, F&& work) {
    if (bytes < kGilReleaseMinimum) {
        work();
        return;
    }
    GilReleased released;
    work();
}

}  // namespace ocelot
