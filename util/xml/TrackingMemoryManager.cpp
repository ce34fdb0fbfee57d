/*
 * Gives Xerces memory from operator new and keeps every live block in a ring, so that releaseAll,
 * also run by the destructor, can free whatever was not returned. A Header in front of each block
 * holds its neighbours and size; ring_ is the sentinel, and it points to itself when empty, so
 * linking needs no null checks.
 */
#include "util/xml/TrackingMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <limits>
#include <new>

namespace qern::util::xml {

TrackingMemoryManager::TrackingMemoryManager() : ring_{&ring_, &ring_, 0} {}

TrackingMemoryManager::~TrackingMemoryManager() {
    releaseAll();
}

xercesc::MemoryManager* TrackingMemoryManager::getExceptionMemoryManager() {
    // Exceptions take their memory from Xerces' global manager, so releaseAll does not free it
    // under them.
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* TrackingMemoryManager::allocate(XMLSize_t size) {
    // Otherwise the sum below would wrap and yield too small a block.
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header)) {
        throw xercesc::OutOfMemoryException();
    }
    void* memory = nullptr;
    try {
        memory = ::operator new(sizeof(Header) + size);
    } catch (const std::bad_alloc&) {
        throw xercesc::OutOfMemoryException();
    }
    auto* header = new (memory) Header{ring_.previous, &ring_, size};
    ring_.previous->next = header;
    ring_.previous = header;
    liveBytes_ += size;
    ++liveBlocks_;
    return header + 1;
}

void TrackingMemoryManager::deallocate(void* p) {
    if (p == nullptr) return;
    // Undoes the header + 1 of allocate, so p must come from this manager and still be live.
    Header* header = static_cast<Header*>(p) - 1;
    header->previous->next = header->next;
    header->next->previous = header->previous;
    liveBytes_ -= header->size;
    --liveBlocks_;
    ::operator delete(header);
}

void TrackingMemoryManager::releaseAll() noexcept {
    Header* header = ring_.next;
    while (header != &ring_) {
        Header* next = header->next;
        ::operator delete(header);
        header = next;
    }
    ring_.previous = ring_.next = &ring_;
    liveBytes_ = 0;
    liveBlocks_ = 0;
}

}  // namespace qern::util::xml
