// One object's calls, one after another, though large ones run without the GIL.
//
// A call on a large input marks its object busy, hands the GIL back for the
// core work and takes it again before it clears the mark. The mark is read
// and written with the GIL held only, so a call that holds the GIL and finds
// the object idle has the object to itself for as long as it keeps the GIL:
// a small call pays for one test of a flag and takes no lock at all.
//
// A call that finds the object busy waits for it with the GIL handed back.
// The busy call holds the mutex from before it hands the GIL back until
// after it has taken the GIL again and cleared the mark, so the waiter sleeps
// on the mutex and wakes when the object is idle (it looks again, with the
// GIL, in case a third thread got there first). Nothing ever waits for the
// mutex while holding the GIL for longer than a waiter's lock and unlock, so
// the busy call can always take the GIL back and finish.
//
// The mutex lives in the Python object, which is freed only when its last
// reference goes; a running or waiting call holds one, so the mutex outlives
// every thread that may be waiting on it.
#pragma once
#include <cstddef>
#include <mutex>

#include "module/python.h"

namespace ocelot::objects {

// Inputs at least this long are worked on with the GIL handed back. Below it
// the hand-over costs the calling thread more than 1% for the fastest loops:
// see docs/reference.md for the measurement. The flat module's wrappers read
// the same macro, so that one -D moves both (0: every call hands the GIL back).
#ifndef OCELOT_GIL_RELEASE_MINIMUM
#define OCELOT_GIL_RELEASE_MINIMUM (8 * 1024)
#endif
inline constexpr size_t kReleaseGilFrom = OCELOT_GIL_RELEASE_MINIMUM;

class ObjectLock {
public:
    // With the GIL held, and held again on return: returns once no call on
    // the object runs without the GIL. Call it right before the core work,
    // with no Python API between the two.
    void wait_until_idle() noexcept {
        if (busy_) [[unlikely]] wait_while_busy();
    }

    // True when a call on `bytes` can run there and then: the object is idle
    // and the call is small. With the GIL held.
    bool takes_at_once(size_t bytes) const noexcept { return !busy_ && bytes < kReleaseGilFrom; }

    // With the GIL held and the object idle: runs work() with the GIL handed
    // back. work() must touch no Python object: its inputs and outputs are
    // already taken.
    template <class Work>
    [[gnu::noinline]] void run_released(Work&& work) {
        busy_ = true;
        mutex_.lock();   // free: only a waiter's lock and unlock can be in the way
        Py_BEGIN_ALLOW_THREADS
        work();
        Py_END_ALLOW_THREADS
        busy_ = false;
        mutex_.unlock();
    }

    // Runs work() with the GIL handed back for a large call, with it held otherwise.
    template <class Work>
    void run(bool large, Work&& work) {
        wait_until_idle();
        if (large) [[unlikely]] run_released(work); else work();
    }

private:
    [[gnu::noinline, gnu::cold]] void wait_while_busy() noexcept {
        while (busy_) {
            Py_BEGIN_ALLOW_THREADS
            mutex_.lock();
            mutex_.unlock();
            Py_END_ALLOW_THREADS
        }
    }

    std::mutex mutex_;
    bool busy_ = false;
};

// Runs work() with the GIL handed back, for an object no other thread can
// reach yet (a hash being made with its first data).
template <class Work>
void run_unshared(Work&& work) {
    Py_BEGIN_ALLOW_THREADS
    work();
    Py_END_ALLOW_THREADS
}

}  // namespace ocelot::objects
