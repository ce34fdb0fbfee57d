#include "util/xml/detail/MemoryInputSource.h"

#include "util/xml/detail/Transcoding.h"

#include <gtest/gtest.h>

#include <xercesc/util/BinInputStream.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

// The parser asks for 48 KiB at a time; a read that stops in a payload's header must not
// pay for decoding that much of its body.
TEST(MemoryInputSourceTest, HandsOutSmallBlocksFirstAndTheWholeTextInOrder) {
    sharedTranscoder();
    std::string text(200000, ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const XMLCh systemId[] = {'d', 0};
    const MemoryInputSource source(text.data(), text.size(), systemId);
    const std::unique_ptr<xercesc::BinInputStream> stream(source.makeStream());

    constexpr XMLSize_t request = XMLSize_t{48} * 1024;
    std::vector<XMLByte> buffer(request);
    std::vector<XMLSize_t> blocks;
    std::string read;
    for (XMLSize_t got; (got = stream->readBytes(buffer.data(), request)) > 0;) {
        blocks.push_back(got);
        read.append(reinterpret_cast<const char*>(buffer.data()), got);
        EXPECT_EQ(stream->curPos(), read.size());
    }
    EXPECT_EQ(read, text);
    const std::vector<XMLSize_t> want = {512,   1024,  2048,  4096,  8192,
                                         16384, 32768, 49152, 49152, 36672};
    EXPECT_EQ(blocks, want);
    // A smaller request is never overrun.
    const std::unique_ptr<xercesc::BinInputStream> again(source.makeStream());
    EXPECT_EQ(again->readBytes(buffer.data(), 100), 100u);
}

}  // namespace
}  // namespace qern::util::xml
