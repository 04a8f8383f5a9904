/*
 * Counts allocations in one process-wide atomic that allocations() reads. With
 * STEPWRIGHT_COUNT_MALLOC set, plain operator new leaves the counting to the replaced malloc;
 * otherwise allocate counts itself, so either way one new adds exactly one. Frees subtract
 * nothing, so a caller measures a stretch of code by the difference of two readings.
 */
#include "counting_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define STEPWRIGHT_COUNT_MALLOC 1
#else
#define STEPWRIGHT_COUNT_MALLOC 0
#endif

namespace {

std::atomic<std::size_t> allocationCount{0};

// Runs inside the replaced malloc, so it must not allocate, or it would call itself without end.
// Relaxed order is enough because the count guards no other data.
void countOne() { allocationCount.fetch_add(1, std::memory_order_relaxed); }

// Where malloc is counted, operator new counts through it.
void* allocate(std::size_t size) {
    if (!STEPWRIGHT_COUNT_MALLOC) countOne();
    // malloc(0) may return null, which the next line would take for exhausted memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) std::abort();  // a test that runs out of memory cannot go on
    return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    countOne();  // aligned_alloc is not among the counted C functions
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16
    // * 16 = 32.
    void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (block == nullptr) std::abort();
    return block;
}

}  // namespace

namespace counting {

std::size_t allocations() { return allocationCount.load(std::memory_order_relaxed); }

bool countsMalloc() { return STEPWRIGHT_COUNT_MALLOC != 0; }

}  // namespace counting

#if STEPWRIGHT_COUNT_MALLOC
// glibc supports replacing malloc: the C library's own calls come here too, and glibc's
// allocator stays underneath every block.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
    countOne();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    countOne();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    // One per call, even when the block is resized in place.
    countOne();
    return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }
}
#endif

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms do not return null either: allocate aborts first.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

// free takes blocks from malloc and aligned_alloc alike, so the size and alignment passed to the
// other forms are not needed.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
