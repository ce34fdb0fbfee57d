/*
 * Replaces the global operator new and delete so that a test can make one chosen allocation fail
 * and can measure what is still live. A request first passes a counter that may refuse it, then
 * gets memory from the C runtime with a header in front that holds the requested size. Deleting
 * reads that size back, lowers the live figures and frees the block from its real start. Arming
 * picks the failing request and restarts the count; the live figures run on regardless.
 */
#include "tests/alloc/FailingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// One thread only: the plugin starts none, and the test arms around single calls.
bool armed = false;
// Survives disarming, so the answer stays available until the next arming clears it.
bool reached = false;
std::size_t failAt = 0;
std::size_t counted = 0;
std::size_t blocks = 0;
std::size_t bytes = 0;

// Counts only while armed, and counts the refused request too. With failAt 3 the third request
// fails and the fourth makes counted 4, so the equality test lets it through: one failure per
// arming. A failAt of 0 is not matched, as the first request already counts as 1.
bool failThisOne() {
    if (!armed) return false;
    if (++counted != failAt) return false;
    reached = true;
    return true;
}

// Every block carries the size asked for in front of it, so that what is live is counted
// exactly: the C library's own figure for a block varies with how it split its chunks.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The header must be a multiple of the alignment, or the pointer behind it would lose the
// alignment of the raw block. Both values are powers of two, so the larger one always fits: with a
// kHeader of 16, an alignment of 64 gives 64 and one of 8 gives 16.
std::size_t headerFor(std::size_t alignment) {
    return alignment > kHeader ? alignment : kHeader;
}

// A null from the C runtime passes straight through and leaves the live figures alone; the callers
// decide whether it becomes an exception.
void* tracked(void* raw, std::size_t size, std::size_t header) noexcept {
    if (raw == nullptr) return nullptr;
    ++blocks;
    bytes += size;
    char* memory = static_cast<char*>(raw) + header;
    // The size sits directly before the pointer handed out, not at the raw start, so it can be
    // found again without knowing how long the header is.
    std::memcpy(memory - sizeof size, &size, sizeof size);
    return memory;
}

// The Windows runtime has no aligned_alloc: its aligned blocks come from _aligned_malloc
// and must go back through _aligned_free, never free.
void* alignedMalloc(std::size_t alignment, std::size_t size) noexcept {
#ifdef _WIN32
    // The two runtimes take size and alignment in opposite order.
    return ::_aligned_malloc(size, alignment);
#else
    return std::aligned_alloc(alignment, size);
#endif
}

void alignedFree(void* raw) noexcept {
#ifdef _WIN32
    ::_aligned_free(raw);
#else
    std::free(raw);
#endif
}

// The block's own start, with its size counted off.
void* untracked(void* memory, std::size_t header) noexcept {
    // The size is found from the pointer alone, but the returned start is right only if the header
    // is the one used when allocating.
    std::size_t size = 0;
    std::memcpy(&size, static_cast<char*>(memory) - sizeof size, sizeof size);
    --blocks;
    bytes -= size;
    return static_cast<char*>(memory) - header;
}

void release(void* memory) noexcept {
    // Deleting null must do nothing, and there is no size in front of it to read.
    if (memory != nullptr) std::free(untracked(memory, kHeader));
}

void release(void* memory, std::align_val_t alignment) noexcept {
    if (memory != nullptr) {
        // The header length is not stored; it is worked out again from the alignment, which
        // therefore has to be the one given to operator new.
        alignedFree(untracked(memory, headerFor(static_cast<std::size_t>(alignment))));
    }
}

void* allocate(std::size_t size) {
    // Refusing before malloc means that a forced failure changes neither blocks nor bytes.
    if (failThisOne()) throw std::bad_alloc();
    void* memory = tracked(std::malloc(kHeader + size), size, kHeader);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* allocateNoThrow(std::size_t size) noexcept {
    if (failThisOne()) return nullptr;
    return tracked(std::malloc(kHeader + size), size, kHeader);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (failThisOne()) throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t header = headerFor(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so the total is rounded up.
    // For size 100 and alignment 64: (64 + 100 + 63) / 64 * 64 = 192 bytes are requested, while
    // the live figure grows by 100.
    void* memory =
        tracked(alignedMalloc(align, (header + size + align - 1) / align * align), size, header);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

namespace qern::testing {

void armAllocationFailure(std::size_t n) {
    failAt = n;
    counted = 0;
    reached = false;
    armed = true;
}

bool disarmAllocationFailure() {
    // The count is left as it is, so allocationsSinceArmed can still be read after disarming.
    armed = false;
    return reached;
}

std::size_t allocationsSinceArmed() {
    return counted;
}

std::size_t liveBlocks() {
    return blocks;
}

std::size_t liveBytes() {
    return bytes;
}

}  // namespace qern::testing

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
// The size passed by the compiler is ignored, since the header already holds it.
void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete(void* memory, std::align_val_t alignment) noexcept {
    release(memory, alignment);
}
void operator delete[](void* memory, std::align_val_t alignment) noexcept {
    release(memory, alignment);
}
void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept {
    release(memory, alignment);
}
void operator delete[](void* memory, std::size_t, std::align_val_t alignment) noexcept {
    release(memory, alignment);
}
