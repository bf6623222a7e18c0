// The object arena's promise, checked over 10^8 create/delete cycles: no
// address is handed out twice, no object's storage overlaps another's, and
// memory given back keeps the resident set flat while the address space used
// grows. The check of the addresses knows nothing of how the arena works: it
// keeps every range ever handed out (merged where they touch) and tests each
// new one against all of them.
//
//   arena_check [cycles]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "bindings/flat/arena.h"

namespace {

using ocelot::arena::allocate;
using ocelot::arena::release;

// The sizes of the fifteen classes on x86-64, so the ranges interleave as in use.
constexpr size_t kSizes[] = {16, 24, 160, 1176, 168, 4200, 240, 176, 312, 160, 8, 64, 104, 104, 104};
constexpr size_t kKinds = sizeof(kSizes) / sizeof(kSizes[0]);

int failures = 0;

void fail(const char* what, uintptr_t at) {
    if (failures++ < 10) std::printf("FAIL: %s at %#" PRIxPTR "\n", what, at);
}

// Every range ever handed out: start -> end, merged where they touch.
std::map<uintptr_t, uintptr_t> handed_out;

void record(uintptr_t start, size_t size) {
    uintptr_t end = start + size;
    auto next = handed_out.lower_bound(start);
    if (next != handed_out.end() && next->first < end) return fail("range handed out twice", start);
    if (next != handed_out.begin()) {
        auto prev = std::prev(next);
        if (prev->second > start) return fail("range handed out twice", start);
        if (prev->second == start) {
            prev->second = end;
            if (next != handed_out.end() && next->first == end) {
                prev->second = next->second;
                handed_out.erase(next);
            }
            return;
        }
    }
    if (next != handed_out.end() && next->first == end) {
        uintptr_t next_end = next->second;
        handed_out.erase(next);
        handed_out.emplace(start, next_end);
        return;
    }
    handed_out.emplace(start, end);
}

struct Object {
    unsigned char* at = nullptr;
    size_t size = 0;
    unsigned char mark = 0;
};

// An object writes its whole storage, as a constructor would, and finds it
// unchanged when it is deleted: storage shared with another object shows.
Object make(size_t kind, unsigned char mark) {
    Object o{static_cast<unsigned char*>(allocate(kSizes[kind])), kSizes[kind], mark};
    if (!o.at) {
        fail("allocation failed", 0);
        return o;
    }
    if (reinterpret_cast<uintptr_t>(o.at) % ocelot::arena::kAlignment) fail("misaligned", reinterpret_cast<uintptr_t>(o.at));
    record(reinterpret_cast<uintptr_t>(o.at), o.size);
    std::memset(o.at, mark, o.size);
    return o;
}

void destroy(Object& o) {
    if (!o.at) return;
    if (o.at[0] != o.mark || o.at[o.size - 1] != o.mark || o.at[o.size / 2] != o.mark)
        fail("storage changed under a live object", reinterpret_cast<uintptr_t>(o.at));
    release(o.at, o.size);
    o.at = nullptr;
}

size_t resident_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0, resident = 0;
    if (!f || std::fscanf(f, "%lu %lu", &pages, &resident) != 2) std::exit(2);
    std::fclose(f);
    return resident * 4096;
}

uint64_t state = 0x9E3779B97F4A7C15ull;
uint64_t random_number() {   // xorshift64*: reproducible, and no library state
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t cycles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ull;

    // Objects that stay for the whole run, made among the first, pin their pages.
    std::vector<Object> pinned;
    for (size_t i = 0; i < 100; ++i) pinned.push_back(make(i % kKinds, static_cast<unsigned char>(i)));
    // A pool whose members are replaced at random, so objects die out of order.
    std::vector<Object> pool(4096);
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = make(i % kKinds, static_cast<unsigned char>(i));

    size_t resident_start = 0;
    size_t resident_peak = 0;
    for (uint64_t n = 0; n < cycles && failures == 0; ++n) {
        auto mark = static_cast<unsigned char>(n);
        if (n % 8 == 7) {   // one cycle in eight replaces a pool member
            Object& victim = pool[random_number() % pool.size()];
            destroy(victim);
            victim = make(random_number() % kKinds, mark);
        } else {            // the rest: made and deleted at once
            Object o = make(n % kKinds, mark);
            destroy(o);
        }
        if (n == cycles / 10) resident_start = resident_bytes();
        if (n > cycles / 10 && n % (1u << 20) == 0 && resident_bytes() > resident_peak) resident_peak = resident_bytes();
    }

    ocelot::arena::Figures f = ocelot::arena::figures();
    if (f.live_objects != pinned.size() + pool.size()) fail("live count", f.live_objects);
    size_t resident_end = resident_bytes();
    for (auto& o : pool) destroy(o);
    for (auto& o : pinned) destroy(o);

    std::printf("cycles %" PRIu64 ", address space used %.1f GiB in %zu ranges, %.1f GiB of memory given back\n",
                cycles, static_cast<double>(f.used_bytes) / (1u << 30), handed_out.size(),
                static_cast<double>(f.dropped_bytes) / (1u << 30));
    std::printf("resident after 10%%: %.1f MiB, peak after: %.1f MiB, at the end: %.1f MiB\n",
                static_cast<double>(resident_start) / 1048576.0, static_cast<double>(resident_peak) / 1048576.0,
                static_cast<double>(resident_end) / 1048576.0);
    // Flat: what the live objects and the checker need, and no growth with the cycles.
    if (cycles >= 10000000 && resident_peak > resident_start + (size_t{16} << 20))
        fail("resident memory grows with the cycles", resident_peak);
    if (ocelot::arena::figures().live_objects != 0) fail("objects left", 0);
    if (failures) return 1;
    std::printf("arena checks passed\n");
    return 0;
}
