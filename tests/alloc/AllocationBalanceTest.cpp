// Every block that a read takes from the heap is back when the read has ended, whatever
// the document and however the parser got out of it: a read that kept a few bytes would
// let any sender grow the host's process without end.

#include "tests/alloc/FailingAllocator.h"

#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/TrackingMemoryManager.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qern::util::xml;

const std::string kRecipientPath =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

std::string payload(const std::string& prolog, const std::string& headerAttribute = "") {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>" + prolog + "<Kovaro><TransferHeader" +
           headerAttribute +
           "/><DatenTeil><Nutzdatenblock><NutzdatenHeader><Empfaenger id=\"F\">2801</Empfaenger>"
           "</NutzdatenHeader><Nutzdaten><M>x &amp; y</M></Nutzdaten></Nutzdatenblock>"
           "</DatenTeil></Kovaro>";
}

// As the service reads a payload: the recipient and its kind, then their values.
void readRecipient(const std::string& text) {
    XmlQuery root;
    const std::int32_t recipient = root.add(XmlQuery(kRecipientPath, 1));
    const std::int32_t kind = root.add(XmlQuery(kRecipientPath + "/@id", 1));
    const XmlReadResult result = readXml(text, root, "", nullptr, "ISO-8859-15");
    if (result.hasError()) return;
    result.value(recipient);
    result.value(kind);
}

// A read of the whole document that resolves a value needing the fragment parser.
void readEverything(const std::string& text) {
    XmlQuery root;
    const std::int32_t m = root.add(XmlQuery("//M", -1));
    const XmlReadResult result = readXml(text, root);
    if (!result.hasError()) result.values(m);
}

struct Heap {
    std::size_t blocks;
    std::size_t bytes;
};

Heap heapNow() {
    return {qern::testing::liveBlocks(), qern::testing::liveBytes()};
}

const std::string kGood = payload("");

// Reads the document and a good one after it, both ways, so that the good reads take
// whatever reader the first one left.
void readAfterGood(const std::string& text) {
    readRecipient(text);
    readEverything(text);
    readRecipient(kGood);
    readEverything(kGood);
}

TEST(AllocationBalanceTest, ReadsOfFaultyDocumentsGiveBackEveryBlock) {
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a good payload", kGood},
        {"a mixed content model in a group of its own",
         payload("<!DOCTYPE Kovaro [<!ELEMENT doc ((#PCDATA))>]>")},
        {"a content model with nested groups and a misplaced choice",
         payload("<!DOCTYPE Kovaro [<!ELEMENT doc (a, (b, c), (d, (e, f) | g))?>]>")},
        {"a content model cut off in a nested group",
         payload("<!DOCTYPE Kovaro [<!ELEMENT doc (a, (b, (c | d)>]>")},
        {"an attribute list with a bad default",
         payload("<!DOCTYPE Kovaro [<!ATTLIST Kovaro a CDATA #IMPLIED b (x|y) >]>")},
        {"an entity that is refused", payload("<!DOCTYPE Kovaro [<!ENTITY e \"<b/>\">]>")},
        {"an entity that is not declared", payload("", " a=\"&e;\"")},
        {"an encoding other than the expected one",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Kovaro/>"},
        {"a document cut off in a tag", kGood.substr(0, kGood.size() - 8)},
        {"elements nested too deep", "<Kovaro>" + deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first reads of a process make what it keeps: the platform, transcoders, the
        // fragment parser and the readers that good reads leave for the next.
        readAfterGood(c.text);
        readAfterGood(c.text);
        const Heap before = heapNow();
        for (int i = 0; i < 20; ++i)
            readAfterGood(c.text);
        const Heap after = heapNow();
        EXPECT_EQ(after.blocks, before.blocks);
        EXPECT_EQ(after.bytes, before.bytes);
    }
}

// A reader grows its buffers to the largest document it has read and keeps them; one that
// has grown far beyond what a payload needs is not kept for the next read.
TEST(AllocationBalanceTest, AReadOfAHugeDocumentKeepsNoHugeReader) {
    const std::string huge = payload("", " a=\"" + std::string(1u << 20, 'v') + "\"");
    readAfterGood(kGood);
    readAfterGood(kGood);
    const Heap before = heapNow();
    readAfterGood(huge);
    // The reader made anew has read as many good payloads as the one it replaces, and
    // keeps the same blocks for reuse.
    readAfterGood(kGood);
    const Heap after = heapNow();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.bytes, before.bytes);
}

// The fragment parser serves the whole process; one that has grown its buffers for a huge
// value is not kept for the values after it.
TEST(AllocationBalanceTest, AHugeValueKeepsNoHugeFragmentParser) {
    std::string failed;
    const auto transcoder = XmlValueTranscoder::make("ISO-8859-15", "ISO-8859-15", failed);
    ASSERT_TRUE(transcoder) << failed;
    const auto resolve = [&](const std::string& fragment) {
        try {
            return resolveXmlFragment("/M", fragment.data(),
                                      static_cast<std::uint32_t>(fragment.size()), *transcoder);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
    };
    const std::string bulk(1u << 20, 'v');
    resolve("x &amp; y");
    resolve("x &amp; y");
    // Refused at its first character, before the parser has grown anything; the buffers
    // that resolutions share are given back after a huge value, so a small one follows.
    resolve("&e;" + bulk);
    resolve("x &amp; y");
    const Heap before = heapNow();
    EXPECT_TRUE(resolve(bulk + " &amp; w") == bulk + " & w");
    EXPECT_EQ(resolve("x &amp; y"), "x & y");
    const Heap after = heapNow();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.bytes, before.bytes);
}

// What Xerces loses is freed with the manager it allocated it from.
TEST(AllocationBalanceTest, ATrackingManagerFreesWhatIsLeftWhenDestroyed) {
    const Heap before = heapNow();
    {
        TrackingMemoryManager manager;
        void* given = manager.allocate(100);
        for (std::size_t size = 1; size < 100000; size *= 3)
            manager.allocate(size);
        manager.deallocate(given);
        EXPECT_GT(heapNow().blocks, before.blocks);
        // The blocks it keeps for reuse hold no more than a quarter mebibyte of the heap.
        manager.releaseAll();
        const Heap emptied = heapNow();
        for (std::size_t i = 0; i < 100; ++i)
            manager.deallocate(manager.allocate(1000 * i));
        std::vector<void*> blocks;
        blocks.reserve(100);
        for (std::size_t i = 0; i < 100; ++i)
            blocks.push_back(manager.allocate(1000 * i));
        for (void* block : blocks)
            manager.deallocate(block);
        EXPECT_LE(heapNow().bytes, emptied.bytes + std::size_t{256} * 1024 + std::size_t{100} * 64);
        manager.allocate(50);
    }
    const Heap after = heapNow();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.bytes, before.bytes);
}

}  // namespace
