#include "util/xml/detail/TrackingMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace qern::util::xml {
namespace {

// What the global operator new really aligns to. The heap of the 32-bit Windows runtime
// gives 8 bytes, less than the 16 that the compiler assumes there.
#if defined(_WIN32) && !defined(_WIN64)
constexpr std::size_t kNewAlignment = 8;
#else
constexpr std::size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
#endif

static_assert(alignof(std::max_align_t) <= 16, "blocks must be aligned for any type");

}  // namespace

TrackingMemoryManager::TrackingMemoryManager() : ring_{&ring_, &ring_, 0, nullptr} {}

TrackingMemoryManager::~TrackingMemoryManager() {
    releaseAll();
}

xercesc::MemoryManager* TrackingMemoryManager::getExceptionMemoryManager() {
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* TrackingMemoryManager::allocate(XMLSize_t size) {
    // Room to move the header up to its alignment where the heap aligns less.
    constexpr std::size_t slack =
        alignof(Header) > kNewAlignment ? alignof(Header) - kNewAlignment : 0;
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header) - slack) {
        throw xercesc::OutOfMemoryException();
    }
    void* base = nullptr;
    try {
        base = ::operator new(sizeof(Header) + slack + size);
    } catch (const std::bad_alloc&) {
        throw xercesc::OutOfMemoryException();
    }
    void* at = base;
    if constexpr (slack != 0) {
        const std::uintptr_t misalignment =
            reinterpret_cast<std::uintptr_t>(base) % alignof(Header);
        if (misalignment != 0) at = static_cast<char*>(base) + (alignof(Header) - misalignment);
    }
    auto* header = new (at) Header{ring_.previous, &ring_, size, base};
    ring_.previous->next = header;
    ring_.previous = header;
    liveBytes_ += size;
    return header + 1;
}

void TrackingMemoryManager::deallocate(void* p) {
    if (p == nullptr) return;
    Header* header = static_cast<Header*>(p) - 1;
    header->previous->next = header->next;
    header->next->previous = header->previous;
    liveBytes_ -= header->size;
    ::operator delete(header->base);
}

void TrackingMemoryManager::releaseAll() noexcept {
    Header* header = ring_.next;
    while (header != &ring_) {
        Header* next = header->next;
        ::operator delete(header->base);
        header = next;
    }
    ring_.previous = ring_.next = &ring_;
    liveBytes_ = 0;
}

std::size_t TrackingMemoryManager::liveBlocks() const {
    std::size_t count = 0;
    for (const Header* header = ring_.next; header != &ring_; header = header->next)
        ++count;
    return count;
}

}  // namespace qern::util::xml
