#include "util/xml/detail/TrackingMemoryManager.h"

#include <gtest/gtest.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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

// A block given back is kept and serves the next ask of its class of sizes (the powers of
// two from 16 bytes), as live as a new one; a larger ask, or a larger block, is the heap's.
TEST(TrackingMemoryManagerTest, ABlockGivenBackServesTheNextAskOfItsClass) {
    const struct {
        std::size_t given, asked;
        bool same;
        std::size_t kept;  // once the first block is given back
    } cases[] = {
        {100, 100, true, 128}, {100, 128, true, 128},         {100, 65, true, 128},
        {100, 64, false, 128}, {100, 129, false, 128},        {0, 16, true, 16},
        {1, 0, true, 16},      {131072, 65537, true, 131072}, {131073, 131073, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.given) + " then " + std::to_string(c.asked));
        TrackingMemoryManager manager;
        void* given = manager.allocate(c.given);
        manager.deallocate(given);
        EXPECT_EQ(manager.keptBytes(), c.kept);
        EXPECT_EQ(manager.liveBlocks(), 0u);
        void* asked = manager.allocate(c.asked);
        // A block freed to the heap may come back from it: only a kept one is sure to.
        if (c.kept != 0) {
            EXPECT_EQ(asked == given, c.same);
        }
        EXPECT_EQ(manager.liveBlocks(), 1u);
        EXPECT_EQ(manager.liveBytes(), c.asked);
        std::memset(asked, 0x5A, c.asked);
        manager.deallocate(asked);
        EXPECT_EQ(manager.liveBytes(), 0u);
    }
}

// What waits for reuse stays bounded, whatever the parser gave back, and goes with the
// rest.
TEST(TrackingMemoryManagerTest, KeepsAtMostAQuarterMebibyte) {
    TrackingMemoryManager manager;
    std::vector<void*> blocks;
    blocks.reserve(50);
    for (int i = 0; i < 10; ++i)
        blocks.push_back(manager.allocate(60000));
    for (int i = 0; i < 40; ++i)
        blocks.push_back(manager.allocate(1000));
    for (void* block : blocks)
        manager.deallocate(block);
    // Four blocks of 64 KiB fill the limit; none of the small ones fits beside them.
    EXPECT_EQ(manager.keptBytes(), std::size_t{256} * 1024);
    manager.releaseAll();
    EXPECT_EQ(manager.keptBytes(), 0u);
    void* again = manager.allocate(60000);
    EXPECT_EQ(manager.keptBytes(), 0u);
    manager.deallocate(again);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer still sees the parser reading a block it has given back.
TEST(TrackingMemoryManagerDeathTest, AKeptBlockIsNotToBeRead) {
    TrackingMemoryManager manager;
    auto* block = static_cast<volatile char*>(manager.allocate(64));
    block[40] = 'x';
    manager.deallocate(const_cast<char*>(block));
    EXPECT_DEATH(static_cast<void>(block[40]), "use-after-poison");
}
#endif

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
