// Storage for the objects behind handles, at addresses that are never given
// out twice in the life of the process.
//
// A handle is the object's address and nothing more, so a handle kept after
// its delete would reach whatever object came to live at the same address
// next. Here no later object ever gets that address:
//
//   - Address space is taken from the system in chunks (mmap) and never given
//     back: no chunk is ever unmapped, so the system cannot hand its range to
//     anyone else, and a new chunk, being a fresh mapping, cannot overlap any
//     chunk still mapped, that is any chunk taken before.
//   - Within a chunk, storage is cut off at a pointer that only moves forward.
//   - Memory (as opposed to addresses) is given back: once every object that
//     touched a 64 KiB block is gone and the pointer has moved past it, the
//     block is dropped with madvise(MADV_DONTNEED). The mapping, and so the
//     address range, stays ours; the block would read back as zeros, but
//     nothing here reads it again.
//
// The price is address space: every object ever made uses its size of it for
// good (its call gate's 8 bytes included). A 47-bit user address space
// (128 TiB) holds 1.3 * 10^12 objects of the 112-byte digest classes,
// 8.8 * 10^12 of the 16-byte root Hash. One
// thread creating and deleting digest objects as fast as it can, about
// 5 million a second, uses 0.5 GB of address space a second: 3 days of doing
// nothing else; at 10,000 a second it lasts over 4 years. When the system
// has no more address space to give, creation fails with MemoryError; an
// address is never reused to go on.
//
// No lock: every call is made with the GIL held, a free deferred to a later
// moment included, so calls never overlap.
#pragma once
#include <cstddef>

namespace ocelot::arena {

constexpr size_t kAlignment = 8;   // every object's alignment divides this

// Storage for `size` bytes, aligned to kAlignment, at an address no earlier
// allocation has had; nullptr when the system gives no more memory.
void* allocate(size_t size) noexcept;

// Gives back storage from allocate, with the size it was asked for.
void release(void* storage, size_t size) noexcept;

// For tests and measurement.
struct Figures {
    size_t chunks;           // address ranges held now, with live objects or the pointer in them
    size_t reserved_bytes;   // address space taken so far, in all
    size_t used_bytes;       // address space handed out so far, in all
    size_t live_objects;
    size_t dropped_bytes;    // memory given back so far
};
Figures figures() noexcept;

}  // namespace ocelot::arena
