// Documents and paths of hostile shapes: many siblings, many attributes, deep nesting,
// paths of many gaps, one huge value. Each read must cost time in proportion to the bytes
// read, and nothing may keep the room that one huge value needed; the limits are generous,
// where reads that cost time in proportion to a square took minutes.

#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

constexpr double kSeconds = 5.0;

double secondsFor(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

XmlReadResult read(const std::string& text, const XmlQuery& root,
                   const std::string& stopPath = std::string()) {
    return readXml(text, root, stopPath);
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(XmlReaderCostTest, ManyDistinctSiblingNames) {
    std::string text = "<R>";
    for (int i = 0; i < 100000; ++i)
        text += "<n" + std::to_string(i) + "/>";
    text += "<n5>second</n5><n99999>second</n99999></R>";
    XmlQuery root;
    const std::int32_t first = root.add(XmlQuery("/R/n12345[1]", -1));
    const std::int32_t second = root.add(XmlQuery("/R/n5[2]", -1));
    const std::int32_t last = root.add(XmlQuery("/R/n99999[2]", -1));
    XmlReadResult result;
    EXPECT_LT(secondsFor([&] { result = read(text, root); }), kSeconds);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.count(first), 1u);
    EXPECT_EQ(result.value(second), "second");
    EXPECT_EQ(result.value(last), "second");
}

TEST(XmlReaderCostTest, ManyAttributesWithAQueryThatTakesThemAll) {
    // Namespace declarations are in the tag but not reported; defaulted attributes are
    // reported but not in the tag.
    const int count = 80000;
    std::string declared = "<!DOCTYPE R [<!ATTLIST R";
    std::string tag = "<R";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i % 4 == 0) declared += " d" + n + " CDATA \"" + n + "\"";
        if (i % 1000 == 0) tag += " xmlns:p" + n + "=\"urn:" + n + "\"";
        tag += " a" + n + "=\"" + n + "\"";
    }
    const std::string text = declared + ">]>" + tag + "><E b='x'/></R>";
    XmlQuery root;
    const std::int32_t all = root.add(XmlQuery("//", -1));
    const std::int32_t some = root.add(XmlQuery("/R/@a79999", -1));
    XmlReadResult result;
    EXPECT_LT(secondsFor([&] { result = read(text, root); }), kSeconds);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    // R, E, every attribute written in a tag; the defaulted ones have no span.
    EXPECT_EQ(result.count(all), 2u + count + 1u);
    EXPECT_EQ(result.value(some), "79999");
}

TEST(XmlReaderCostTest, GapsAtEveryDepth) {
    const int depth = 4000;
    const std::string text = repeated("<E>", depth) + "x" + repeated("</E>", depth);
    const std::string gaps(100, '/');
    XmlQuery root;
    const std::int32_t all = root.add(XmlQuery(gaps, -1));
    const std::int32_t inner = root.add(XmlQuery(gaps + "E" + gaps + "E/" + gaps, -1));
    const std::int32_t innermost = root.add(XmlQuery(repeated("/E", depth), -1));
    XmlReadResult result;
    EXPECT_LT(secondsFor([&] { result = read(text, root, gaps + "F"); }), kSeconds);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.count(all), static_cast<std::size_t>(depth));
    EXPECT_EQ(result.count(inner), static_cast<std::size_t>(depth - 2));
    EXPECT_EQ(result.values(innermost), std::vector<std::string>{"x"});

    std::string output;
    EXPECT_LT(secondsFor([&] { output = transformXml(text, gaps + "F", "y"); }), kSeconds);
    EXPECT_EQ(output, text);
}

TEST(XmlReaderCostTest, PathsOfTensOfThousandsOfGaps) {
    const std::string text = "<A><B>x</B><C>y</C></A>";
    const std::string gaps(50000, '/');
    XmlQuery root;
    const std::int32_t all = root.add(XmlQuery(gaps, -1));
    const std::int32_t c = root.add(XmlQuery(gaps + "C", -1));
    XmlReadResult result;
    EXPECT_LT(secondsFor([&] { result = read(text, root); }), kSeconds);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.count(all), 3u);
    EXPECT_EQ(result.value(c), "y");

    // The same as a stop path: the read ends at B, before C.
    EXPECT_LT(secondsFor([&] { result = read(text, root, gaps + "B"); }), kSeconds);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_FALSE(result.found(c));

    std::string output;
    EXPECT_LT(secondsFor([&] { output = transformXml(text, gaps + "B", "z"); }), kSeconds);
    EXPECT_EQ(output, "<A><B>z</B><C>y</C></A>");
}

#if defined(__SANITIZE_ADDRESS__)
#define QERN_HEAP_FIGURES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QERN_HEAP_FIGURES 0
#endif
#endif
#if !defined(QERN_HEAP_FIGURES) && (defined(__GLIBC__) || defined(_WIN32))
#define QERN_HEAP_FIGURES 1
#endif

#if QERN_HEAP_FIGURES
// The C library's own count of the bytes in use; the sanitizers' allocators keep figures
// of their own.
std::size_t heapInUse() {
#ifdef _WIN32
    _HEAPINFO entry{};
    std::size_t bytes = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) bytes += entry._size;
    }
    return bytes;
#else
    const struct mallinfo2 figures = mallinfo2();
    return figures.uordblks + figures.hblkhd;
#endif
}
#endif

TEST(XmlReaderCostTest, AHugeValueGivesItsRoomBackOnceResolved) {
#if QERN_HEAP_FIGURES
    std::string failed;
    const auto transcoder = XmlValueTranscoder::make("ISO-8859-15", "ISO-8859-15", failed);
    ASSERT_TRUE(transcoder);
    const auto resolve = [&](const std::string& fragment) {
        return resolveXmlFragment("/P", fragment.data(),
                                  static_cast<std::uint32_t>(fragment.size()), *transcoder);
    };
    // A CDATA section takes the value through the fragment parser; a reference alone
    // would not.
    EXPECT_EQ(resolve("a <![CDATA[&]]> b"), "a & b");
    const std::size_t before = heapInUse();
    EXPECT_EQ(resolve("<![CDATA[&]]>" + std::string(std::size_t{16} << 20, 'x')).size(),
              (std::size_t{16} << 20) + 1);
    // The parser keeps a couple of mebibytes of its own whatever the value's size.
    EXPECT_LT(heapInUse(), before + (std::size_t{8} << 20));
    EXPECT_EQ(resolve("a <![CDATA[&]]> b"), "a & b");
#else
    GTEST_SKIP() << "no heap figures here";
#endif
}

}  // namespace
}  // namespace qern::util::xml
