#include "util/xml/detail/TrackingMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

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

Header* headerOf(void* block) {
    return static_cast<Header*>(block) - 1;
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
    void* base = nullptr;
    try {
        // The place comes first, so that no block is ever live without one.
        if (liveBlocks_ == capacity_) grow();
        base = ::operator new(sizeof(Header) + kSlack + size);
    } catch (const std::bad_alloc&) {
        throw xercesc::OutOfMemoryException();
    }
    void* at = base;
    if constexpr (kMoved) {
        const std::uintptr_t misalignment =
            reinterpret_cast<std::uintptr_t>(base) % kBlockAlignment;
        if (misalignment != 0) at = static_cast<char*>(base) + (kBlockAlignment - misalignment);
    }
    auto* header = new (at) Header{liveBlocks_, size};
    header->keepBase(base);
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
    ::operator delete(header->base());
}

void TrackingMemoryManager::releaseAll() noexcept {
    for (std::size_t i = 0; i < liveBlocks_; ++i)
        ::operator delete(static_cast<Header*>(live_[i])->base());
    liveBlocks_ = 0;
    liveBytes_ = 0;
}

}  // namespace qern::util::xml
