// One object's calls, one after another, once any of them has run without
// the GIL.
//
// Until a call on an object hands the GIL back during its work, the GIL alone
// keeps the object's calls apart and none of them touches the mutex: a small
// call pays for one test of a flag. The first large call sets that flag (with
// the GIL held, and it never goes back), and from then on every call that
// reads or writes the core state holds the mutex while it does.
//
// Nothing waits for the mutex while holding the GIL: a busy mutex is waited
// for with the GIL handed back, so the thread that holds the mutex can always
// take the GIL again and finish. No Python API is called while the mutex is
// held, so no Python code (a finaliser run by the collector, say) can come
// back to the same object on the same thread and wait for itself.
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
// the hand-over costs more than other threads gain: see docs/reference.md for
// the measurement.
inline constexpr size_t kReleaseGilFrom = 2048;

class ObjectLock {
public:
    // True once a call on the object has run without the GIL. Read and
    // written with the GIL held only.
    bool in_use() const noexcept { return in_use_; }
    void start_using() noexcept { in_use_ = true; }

    // With the GIL held, and held again on return. Waits, if it must, with the GIL handed back.
    void acquire() noexcept {
        if (mutex_.try_lock()) return;
        Py_BEGIN_ALLOW_THREADS
        mutex_.lock();
        Py_END_ALLOW_THREADS
    }
    void release() noexcept { mutex_.unlock(); }

private:
    std::mutex mutex_;
    bool in_use_ = false;
};

// Holds an object's lock for one stretch of core work when the object has one
// in use (or `large` says this call is about to start using it); holds nothing otherwise.
class Serialized {
public:
    explicit Serialized(ObjectLock& lock, bool large = false) noexcept : large_(large) {
        if (large) lock.start_using();
        if (!lock.in_use()) return;
        lock.acquire();
        lock_ = &lock;
    }
    Serialized(const Serialized&) = delete;
    Serialized& operator=(const Serialized&) = delete;
    ~Serialized() {
        if (lock_) lock_->release();
    }

    // Runs work() while the lock is held: with the GIL handed back for a
    // large call, and then the lock is let go before the GIL is taken back, so
    // that a waiting thread starts at once. work() must touch no Python
    // object: its inputs and outputs are already taken.
    template <class Work>
    void run(Work&& work) {
        if (!large_) {
            work();
            return;
        }
        ObjectLock* held = lock_;
        lock_ = nullptr;
        Py_BEGIN_ALLOW_THREADS
        work();
        if (held) held->release();
        Py_END_ALLOW_THREADS
    }

private:
    ObjectLock* lock_ = nullptr;
    bool large_;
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
