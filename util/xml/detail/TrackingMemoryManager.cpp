#include "util/xml/detail/TrackingMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

// GCC says so with a macro, clang before 15 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QERN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QERN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QERN_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace qern::util::xml {
namespace {

// What operator new gives, which every block gives too. Not `alignof(std::max_align_t)`:
// mingw-w64 gives that 8 or 16 bytes depending on which C header came first.
constexpr std::size_t kBlockAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// What the global operator new really aligns to. The heap of the 32-bit Windows runtime
// gives 8 bytes, less than the 16 that the compiler assumes there.
#if defined(_WIN32) && !defined(_WIN64)
constexpr std::size_t kNewAlignment = 8;
#else
constexpr std::size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
#endif

static_assert(alignof(std::max_align_t) <= 16, "blocks must be aligned for any type");

// Where the heap aligns less, the header moves up to its alignment and remembers where the
// memory it lives in begins.
constexpr bool kMoved = kBlockAlignment > kNewAlignment;
constexpr std::size_t kSlack = kMoved ? kBlockAlignment - kNewAlignment : 0;

struct alignas(kBlockAlignment) PlainHeader {
    std::size_t index;
    std::size_t size;
    void* base() { return this; }
    void keepBase(void*) {}
};
struct alignas(kBlockAlignment) MovedHeader {
    std::size_t index;
    std::size_t size;
    void* from = nullptr;
    void* base() const { return from; }
    void keepBase(void* memory) { from = memory; }
};
using Header = std::conditional_t<kMoved, MovedHeader, PlainHeader>;

#if defined(QERN_ADDRESS_SANITIZER)
void poison(void* memory, std::size_t size) {
    ASAN_POISON_MEMORY_REGION(memory, size);
}
void unpoison(void* memory, std::size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
}
#else
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

Header* headerOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

// Kept blocks come in classes of powers of two from 16 bytes on; a block of a class holds
// any size of it, so that one given back serves the next that asks for about as much.
constexpr std::size_t kSmallestKept = 16;

std::size_t classOf(std::size_t size) {
    if (size <= kSmallestKept) return 0;
    // The width of size - 1 in bits, less the 4 of the smallest class.
    const auto below = static_cast<unsigned long long>(size - 1);
    return static_cast<std::size_t>(8 * sizeof below - __builtin_clzll(below)) - 4;
}

constexpr std::size_t classSize(std::size_t kind) {
    return kSmallestKept << kind;
}

// While it is kept, a block's first bytes point to the next kept block of its class.
void*& nextKept(Header* header) {
    return *reinterpret_cast<void**>(header + 1);
}

}  // namespace

TrackingMemoryManager::TrackingMemoryManager() = default;

TrackingMemoryManager::~TrackingMemoryManager() {
    releaseAll();
}

xercesc::MemoryManager* TrackingMemoryManager::getExceptionMemoryManager() {
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* TrackingMemoryManager::allocate(XMLSize_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header) - kSlack) {
        throw xercesc::OutOfMemoryException();
    }
    const bool keepable = size <= kLargestKept;
    Header* header = nullptr;
    try {
        // The place comes first, so that no block is ever live without one.
        if (liveBlocks_ == capacity_) grow();
        const std::size_t kind = keepable ? classOf(size) : 0;
        if (keepable) header = static_cast<Header*>(takeKept(kind));
        if (header == nullptr) {
            const std::size_t holds = keepable ? classSize(kind) : size;
            void* base = ::operator new(sizeof(Header) + kSlack + holds);
            void* at = base;
            if constexpr (kMoved) {
                const std::uintptr_t misalignment =
                    reinterpret_cast<std::uintptr_t>(base) % kBlockAlignment;
                if (misalignment != 0)
                    at = static_cast<char*>(base) + (kBlockAlignment - misalignment);
            }
            header = new (at) Header{};
            header->keepBase(base);
        }
    } catch (const std::bad_alloc&) {
        throw xercesc::OutOfMemoryException();
    }
    header->index = liveBlocks_;
    header->size = size;
    live_[liveBlocks_++] = header;
    liveBytes_ += size;
    return header + 1;
}

void TrackingMemoryManager::grow() {
    const std::size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
    std::unique_ptr<void*[]> grown(new void*[capacity]);
    std::copy(live_.get(), live_.get() + liveBlocks_, grown.get());
    live_ = std::move(grown);
    capacity_ = capacity;
}

void TrackingMemoryManager::deallocate(void* p) {
    if (p == nullptr) return;
    Header* header = headerOf(p);
    void* last = live_[--liveBlocks_];
    live_[header->index] = last;
    static_cast<Header*>(last)->index = header->index;
    liveBytes_ -= header->size;
    if (header->size <= kLargestKept && keep(header, classOf(header->size))) return;
    ::operator delete(header->base());
}

void* TrackingMemoryManager::takeKept(std::size_t kind) {
    auto* header = static_cast<Header*>(kept_[kind]);
    if (header == nullptr) return nullptr;
    unpoison(header + 1, classSize(kind));
    kept_[kind] = nextKept(header);
    keptBytes_ -= classSize(kind);
    return header;
}

bool TrackingMemoryManager::keep(void* block, std::size_t kind) noexcept {
    if (keptBytes_ + classSize(kind) > kKeptLimit) return false;
    auto* header = static_cast<Header*>(block);
    nextKept(header) = kept_[kind];
    kept_[kind] = header;
    keptBytes_ += classSize(kind);
    // What the parser still reads of a block it gave back is a fault the sanitizer sees.
    poison(reinterpret_cast<char*>(header + 1) + sizeof(void*), classSize(kind) - sizeof(void*));
    return true;
}

void TrackingMemoryManager::releaseAll() noexcept {
    for (std::size_t i = 0; i < liveBlocks_; ++i)
        ::operator delete(static_cast<Header*>(live_[i])->base());
    liveBlocks_ = 0;
    liveBytes_ = 0;
    for (std::size_t kind = 0; kind < kClasses; ++kind) {
        while (kept_[kind] != nullptr) {
            auto* header = static_cast<Header*>(kept_[kind]);
            kept_[kind] = nextKept(header);
            unpoison(header + 1, classSize(kind));
            ::operator delete(header->base());
        }
    }
    keptBytes_ = 0;
}

}  // namespace qern::util::xml
