#pragma once

#include <xercesc/framework/MemoryManager.hpp>

#include <cstddef>
#include <memory>

namespace qern::util::xml {

/// A memory manager for one parser that keeps every block it has handed out until the
/// block is given back, so that whatever the parser leaves behind (Xerces loses blocks on
/// some of its error paths) can be freed once the parser is gone. Blocks come from the
/// global `operator new` and are aligned for any type; when it fails, `allocate` throws
/// Xerces' `OutOfMemoryException`, as Xerces' own manager does. Blocks of up to 128 KiB
/// that are given back are kept, up to 256 KiB in all, and handed out again: a reader
/// that is recycled asks for the same blocks read after read, which cost a small read a
/// tenth of its time from the heap. Used by one thread at a time; destroying the manager
/// frees what is still live and what it keeps.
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

    /// What the live blocks hold, in bytes as asked for, and how many there are.
    std::size_t liveBytes() const { return liveBytes_; }
    std::size_t liveBlocks() const { return liveBlocks_; }
    /// What the blocks kept for reuse can hold, in bytes.
    std::size_t keptBytes() const { return keptBytes_; }

    /// Frees every live block and every kept one. Only once nothing made from these blocks
    /// is used again, that is after the parser that allocated them has been deleted.
    void releaseAll() noexcept;

private:
    // The header in front of every live block, defined with the manager's code, knows the
    // block's place here. Giving a block back moves the last one into its place, so that
    // neither touches a block that lies next to it in memory: the parser gives back most
    // of what it allocates, and the neighbours of a block were mostly out of the cache.
    // Grown out of line, so that taking a block saves no more registers than it must.
    void grow();

    // Kept blocks wait in a list per class of sizes, the powers of two from 16 bytes on.
    static constexpr std::size_t kClasses = 14;
    static constexpr std::size_t kLargestKept = std::size_t{16} << (kClasses - 1);
    static constexpr std::size_t kKeptLimit = std::size_t{256} * 1024;
    void* takeKept(std::size_t kind);
    bool keep(void* block, std::size_t kind) noexcept;

    std::unique_ptr<void*[]> live_;
    void* kept_[kClasses] = {};
    std::size_t keptBytes_ = 0;
    std::size_t liveBlocks_ = 0;
    std::size_t capacity_ = 0;
    std::size_t liveBytes_ = 0;
};

}  // namespace qern::util::xml
