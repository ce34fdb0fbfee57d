// The standard headers come first on purpose: with mingw-w64 they once gave this file
// another std::max_align_t than the manager's own source saw, and with it another layout
// of the class, so the inline figures read the wrong members.
#include <cstddef>

#include "util/xml/detail/TrackingMemoryManager.h"

#include <gtest/gtest.h>

namespace qern::util::xml {
namespace {

TEST(TrackingMemoryManagerTest, ItsFiguresReadAlikeWhateverAFileIncludesFirst) {
    TrackingMemoryManager manager;
    void* block = manager.allocate(16);
    EXPECT_EQ(manager.liveBlocks(), 1u);
    EXPECT_EQ(manager.liveBytes(), 16u);
    manager.deallocate(block);
    EXPECT_EQ(manager.liveBlocks(), 0u);
    EXPECT_EQ(manager.liveBytes(), 0u);
}

}  // namespace
}  // namespace qern::util::xml
