#pragma once

#include <xercesc/framework/MemoryManager.hpp>

#include <cstddef>

namespace qern::util::xml {

/// A memory manager for one parser that keeps every block it has handed out until the
/// block is given back, so that whatever the parser leaves behind (Xerces loses blocks on
/// some of its error paths) can be freed once the parser is gone. Blocks come from the
/// global `operator new` and are aligned for any type; when it fails, `allocate` throws
/// Xerces' `OutOfMemoryException`, as Xerces' own manager does. Used by one thread at a
/// time; destroying the manager frees what is still live.
class TrackingMemoryManager : public xercesc::MemoryManager {
public:
    TrackingMemoryManager();
    ~TrackingMemoryManager() override;
    TrackingMemoryManager(const TrackingMemoryManager&) = delete;
    TrackingMemoryManager& operator=(const TrackingMemoryManager&) = delete;

    /// Exceptions can outlive the parser that raised them: their texts come from the
    /// process-wide manager.
    xercesc::MemoryManager* getExceptionMemoryManager() override;
    void* allocate(XMLSize_t size) override;
    /// Accepts null; any other pointer must come from this manager's `allocate`.
    void deallocate(void* p) override;

    /// What the live blocks hold, in bytes as asked for, and how many there are; the count
    /// walks them all.
    std::size_t liveBytes() const { return liveBytes_; }
    std::size_t liveBlocks() const;

    /// Frees every live block. Only once nothing made from these blocks is used again, that
    /// is after the parser that allocated them has been deleted.
    void releaseAll() noexcept;

private:
    // What operator new gives. Not `alignof(std::max_align_t)`: mingw-w64 gives that 8 or
    // 16 bytes depending on which C header came first, and this class then had another
    // layout in another source file.
    static constexpr std::size_t kBlockAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    // The header in front of every block; its alignment keeps the block behind it aligned
    // for any type. It may sit a little above the start of the memory it lives in (base).
    struct alignas(kBlockAlignment) Header {
        Header* previous;
        Header* next;
        std::size_t size;
        void* base;
    };

    // The live blocks in a ring through this header, so that adding and removing one
    // touch only its neighbours.
    Header ring_;
    std::size_t liveBytes_ = 0;
};

}  // namespace qern::util::xml
