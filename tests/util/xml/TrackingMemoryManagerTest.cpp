#include "util/xml/detail/TrackingMemoryManager.h"

#include <gtest/gtest.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace qern::util::xml {
namespace {

struct Block {
    void* memory;
    std::size_t size;
    unsigned char fill;
};

bool holds(const Block& block) {
    const auto* bytes = static_cast<const unsigned char*>(block.memory);
    for (std::size_t i = 0; i < block.size; ++i) {
        if (bytes[i] != block.fill) return false;
    }
    return true;
}

// Blocks given back in every order: the list must stay whole, so that the blocks still live
// keep their bytes, the figures follow, and what is left can be freed at once (the address
// sanitizer sees a block freed twice or never).
TEST(TrackingMemoryManagerTest, CountsWhatIsLiveWhateverOrderBlocksComeBackIn) {
    const std::size_t sizes[] = {0, 1, 17, 4096, 100000};
    const struct {
        const char* name;
        std::vector<std::size_t> giveBack;  // indices into sizes, in order
    } cases[] = {
        {"first to last", {0, 1, 2, 3, 4}},
        {"last to first", {4, 3, 2, 1, 0}},
        {"from the middle outwards", {2, 1, 3, 0, 4}},
        {"some, then the rest at once", {3, 0}},
        {"none, all at once", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackingMemoryManager manager;
        std::vector<Block> blocks;
        std::size_t bytes = 0;
        for (const std::size_t size : sizes) {
            void* memory = manager.allocate(size);
            ASSERT_NE(memory, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u);
            const auto fill = static_cast<unsigned char>(0xA0 + blocks.size());
            std::memset(memory, fill, size);
            blocks.push_back({memory, size, fill});
            bytes += size;
        }
        EXPECT_EQ(manager.liveBlocks(), blocks.size());
        EXPECT_EQ(manager.liveBytes(), bytes);

        std::vector<bool> live(blocks.size(), true);
        for (const std::size_t index : c.giveBack) {
            manager.deallocate(blocks[index].memory);
            live[index] = false;
            bytes -= blocks[index].size;
            EXPECT_EQ(manager.liveBytes(), bytes);
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                if (live[i]) {
                    EXPECT_TRUE(holds(blocks[i])) << "block " << i;
                }
            }
        }
        EXPECT_EQ(manager.liveBlocks(), blocks.size() - c.giveBack.size());

        manager.releaseAll();
        EXPECT_EQ(manager.liveBlocks(), 0u);
        EXPECT_EQ(manager.liveBytes(), 0u);
        // The list is empty again and takes new blocks.
        void* again = manager.allocate(8);
        EXPECT_EQ(manager.liveBlocks(), 1u);
        manager.deallocate(again);
        manager.deallocate(nullptr);
        EXPECT_EQ(manager.liveBlocks(), 0u);
    }
}

TEST(TrackingMemoryManagerTest, ASizeBeyondWhatCanBeHeldRaisesXercesOutOfMemory) {
    TrackingMemoryManager manager;
    for (const std::size_t size :
         {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 8}) {
        EXPECT_THROW(manager.allocate(size), xercesc::OutOfMemoryException);
    }
    EXPECT_EQ(manager.liveBlocks(), 0u);
}

}  // namespace
}  // namespace qern::util::xml
