#include "bindings/common/call_gate.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

namespace ocelot::gate {
namespace {

// Only a waiter holds the mutex for longer than an increment, and it never
// takes the interpreter's lock while holding it, so the two locks never wait
// for each other.
struct Condition {
    std::mutex mutex;
    std::condition_variable ended;
    uint64_t calls_ended = 0;
};

// Made in place and never destroyed: a thread still asleep when the process
// exits never meets a destroyed mutex, and a fork can make a new one over the
// old without touching the old.
alignas(Condition) unsigned char storage[sizeof(Condition)];
Condition* made = nullptr;
// Threads between wait_for_a_call_to_end's first look and its return; read
// and written with the interpreter's lock held.
unsigned waiting = 0;

Condition& condition() noexcept {
    if (!made) made = new (storage) Condition;
    return *made;
}

// The child has only the thread that forked. The gates that other threads'
// calls held busy belong to the older generation from now on; nobody waits
// any longer, and the condition, whose mutex one of those threads may have
// held, is made anew.
void count_the_fork() noexcept {
    forks.fetch_add(1, std::memory_order_relaxed);
    made = nullptr;
    waiting = 0;
}

}  // namespace

bool watch_forks() noexcept {
    static const bool registered = pthread_atfork(nullptr, nullptr, &count_the_fork) == 0;
    return registered;
}

void call_ended() noexcept {
    if (waiting == 0) return;
    Condition& c = condition();
    {
        std::lock_guard<std::mutex> hold(c.mutex);
        ++c.calls_ended;
    }
    c.ended.notify_all();
}

void wait_for_a_call_to_end() noexcept {
    Condition& c = condition();
    uint64_t seen;
    {
        // Read while the interpreter's lock is still held: a busy call has to
        // take that lock back before it can end, so it ends after this read,
        // and it sees this thread counted in `waiting`.
        std::lock_guard<std::mutex> hold(c.mutex);
        seen = c.calls_ended;
    }
    ++waiting;
    {
        GilReleased released;
        std::unique_lock<std::mutex> hold(c.mutex);
        c.ended.wait(hold, [&] { return c.calls_ended != seen; });
    }
    --waiting;
}

unsigned waiters() noexcept { return waiting; }

}  // namespace ocelot::gate
