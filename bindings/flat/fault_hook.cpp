// The failure hook of the fault-injection build (see fault_hook.h). The k-th
// allocation from the arm call on fails: the arena's, the live record's, and
// every operator new in the module, which this build replaces. Tests reach
// these functions with ctypes; no other build has them.
#if defined(OCELOT_FAULT_INJECTION)
#include "bindings/flat/fault_hook.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "bindings/flat/arena.h"
#include "bindings/common/call_gate.h"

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

// The read end of the test's pipe while it holds large calls, else -1. A held
// call reads one byte; the test lets every call go at once by closing the
// write end, after which each read returns at once.
std::atomic<int> hold_fd{-1};

void hold_large_call() noexcept {
    const int fd = hold_fd.load();
    if (fd < 0) return;
    char byte;
    while (read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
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
// From now on every call that gives the interpreter's lock up waits, once it
// has, for a byte (or the end) of the pipe whose read end is fd; -1 ends that.
__attribute__((visibility("default"))) void ocelot_hold_large_calls(int fd) { ocelot::fault::hold_fd.store(fd); }
// Threads waiting now for a busy object to be free.
__attribute__((visibility("default"))) long ocelot_waiting_calls() { return ocelot::gate::waiters(); }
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
