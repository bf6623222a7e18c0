// The failure hook of the fault-injection build (see fault_hook.h). The k-th
// allocation from the arm call on fails: the arena's, the live record's, and
// every operator new in the module, which this build replaces. Tests reach
// these functions with ctypes; no other build has them.
#if defined(OCELOT_FAULT_INJECTION)
#include "module/fault_hook.h"

#include <cstdlib>
#include <new>

#include "module/arena.h"

namespace ocelot::fault {
namespace {
long countdown = -1;   // allocations to let through before the one that fails; -1: none fails
long counted = 0;      // allocations seen since the last arm call
}  // namespace

bool allocation_fails() noexcept {
    ++counted;
    if (countdown < 0) return false;
    return countdown-- == 0;
}

}  // namespace ocelot::fault

extern "C" {
// From now on the allocation numbered `k` (0 the first) fails; -1 disarms.
__attribute__((visibility("default"))) void ocelot_fault_arm(long k) {
    ocelot::fault::countdown = k;
    ocelot::fault::counted = 0;
}
// Allocations seen since the last arm call, failed or not.
__attribute__((visibility("default"))) long ocelot_fault_counted() { return ocelot::fault::counted; }
// Objects the arena holds now: a failed constructor must leave none behind.
__attribute__((visibility("default"))) long ocelot_fault_live_objects() {
    return static_cast<long>(ocelot::arena::figures().live_objects);
}
}

void* operator new(std::size_t size) {
    if (ocelot::fault::allocation_fails()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
