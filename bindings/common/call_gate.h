// One call at a time on an object, though large calls run without the
// interpreter's lock: the gate that every object of both extension modules
// carries, a flat module object just before its address, an object layer
// object inside its Python object.
//
// A call on a large input (kGilReleaseMinimum bytes or more) marks its
// object's gate busy, gives the lock up for the core's work and takes it
// back before it clears the mark. The mark is read and written with the lock
// held only, so a call that holds the lock and finds the gate idle has the
// object to itself for as long as it keeps the lock: a small call pays for
// one test of a flag next to the object's own memory and takes no lock.
//
// A call that finds the gate busy must give the lock up too, or the busy call
// could never take it back and finish. It sleeps on one process-wide
// condition until some busy call has ended, then looks again with the lock.
// Nothing that sleeps is inside an object: an object may be freed while a
// waiter sleeps (a flat module delete during the call frees the object when
// the call leaves), so a waiter finds its object's gate afresh after every
// wake-up, and a fork must not leave a child with a lock taken by a thread
// it lacks.
//
// A fork copies the objects but only the thread that forked, so a call that
// another thread was making never ends in the child, and its object's state
// there is half written. Each gate records which fork generation entered
// it; the child counts one more, and a busy gate of an older generation is
// such an object's: its calls refuse it instead of waiting for ever. Every
// other object, whether threads were waiting on it, entering or leaving a
// call, works in the child.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bindings/common/gil_release.h"
#include "bindings/common/python.h"

namespace ocelot::gate {

// Forks this process has come out of as the child, counted from the first
// watch_forks() on.
inline std::atomic<unsigned> forks{0};

// Every call below is made with the interpreter's lock held.

// At every import of a module, before any call; the handler is registered
// once. False when the system would not take it.
bool watch_forks() noexcept;

// A busy call has ended (its mark is already cleared): wakes every waiter.
// Costs a load and a compare when no thread waits.
void call_ended() noexcept;

// Gives the lock up until some busy call has ended after this one was made,
// then takes it back. The caller looks again at what it was waiting for.
void wait_for_a_call_to_end() noexcept;

// Threads in wait_for_a_call_to_end now.
unsigned waiters() noexcept;

class Gate {
public:
    Gate() noexcept = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    bool idle() const noexcept { return !busy_; }

    // Busy with a call whose thread a fork left behind in the parent.
    bool left_by_fork() const noexcept { return busy_ && generation_ != generation_now(); }

    // True when a call on `bytes` can run there and then: the object is idle
    // and the call is small.
    bool takes_at_once(size_t bytes) const noexcept { return !busy_ && bytes < kGilReleaseMinimum; }

    // For a delete while the gate is busy: the running call frees the object
    // when it leaves, handing `size` (never 0) to its free function.
    void free_when_done(uint32_t size) noexcept { free_size_ = size; }

    // With the gate idle: runs work() with the lock given up and the gate
    // busy meanwhile. work() must touch no Python object: its inputs and
    // output are already taken, and held by the caller until it returns.
    // When a delete came meanwhile, free(size) runs once the lock is back,
    // after which the gate is gone with its object.
    template <class Work, class Free>
    void run_released(Work&& work, Free&& free) {
        busy_ = true;
        generation_ = generation_now();
        // Destroyed in reverse: the lock is taken back before the gate is left.
        struct Leave {
            Gate& gate;
            Free& free;
            ~Leave() {
                gate.busy_ = false;
                if (const uint32_t size = gate.free_size_) free(size);
                call_ended();
            }
        } leave{*this, free};
        GilReleased released;
        fault::hold_large_call();
        work();
    }

    // The object layer's objects are freed by reference count, never while a call holds one.
    template <class Work>
    [[gnu::noinline]] void run_released(Work&& work) {
        run_released(work, [](uint32_t) noexcept {});
    }

    // True once no call on the object runs without the lock; false (no
    // exception set) for an object a fork left in the middle of a call. For
    // an object that cannot be freed meanwhile: call it right before the core
    // work, with no Python API between the two.
    [[nodiscard]] bool wait_until_idle() noexcept;

    // Runs work() with the lock given up for a large call, with it held
    // otherwise; false, having run nothing, where wait_until_idle() is.
    template <class Work>
    [[nodiscard]] bool run(bool large, Work&& work) {
        if (!wait_until_idle()) return false;
        if (large) [[unlikely]] run_released(work); else work();
        return true;
    }

private:
    // The generation in 16 bits keeps the gate at 8 bytes, which every flat
    // object carries: it would take a chain of 65536 forks, each a child of
    // the one before, for a count to come round.
    static uint16_t generation_now() noexcept { return static_cast<uint16_t>(forks.load(std::memory_order_relaxed)); }

    bool busy_ = false;
    uint16_t generation_ = 0;
    uint32_t free_size_ = 0;
};

static_assert(sizeof(Gate) == 8, "every flat object carries a gate: keep it to one word");

enum class Waited { Idle, LeftByFork, Gone };

// Waits, with the lock given up, while a gate is busy. find() answers the
// object's gate, or nullptr once the object is gone; it is asked again after
// every wake-up, so that nothing is read from an object freed meanwhile.
template <class Find>
[[gnu::noinline, gnu::cold]] Waited wait_while_busy(Find&& find) noexcept {
    for (;;) {
        const Gate* gate = find();
        if (!gate) return Waited::Gone;
        if (gate->idle()) return Waited::Idle;
        if (gate->left_by_fork()) return Waited::LeftByFork;
        wait_for_a_call_to_end();
    }
}

inline bool Gate::wait_until_idle() noexcept {
    return !busy_ || wait_while_busy([this] { return this; }) == Waited::Idle;
}

// The object layer's refusal of an object a fork left in the middle of a
// call; nullptr. The flat module refuses such an object's handle as a
// deleted object's.
inline std::nullptr_t refuse_left_by_fork() {
    PyErr_SetString(PyExc_ValueError,
                    "the object was in the middle of a call on another thread when this process was forked");
    return nullptr;
}

}  // namespace ocelot::gate
