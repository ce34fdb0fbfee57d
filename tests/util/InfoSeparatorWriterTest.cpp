/*
 * Checks the text that a writer builds from fields, pairs and nested sections, where each level
 * has its own separator: FS outermost, then GS, RS and US. The table tests replay a list of steps
 * on a new writer and compare the whole text. The refusal tests make a call that must throw, then
 * go on writing to show that text and level have stayed the same.
 */
#include "util/InfoSeparatorWriter.h"

#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qern::util {
namespace {

// FS GS RS US
const std::string F = "\x1C", G = "\x1D", R = "\x1E";

using Step = std::function<void(InfoSeparatorWriter&)>;
const Step begin = [](InfoSeparatorWriter& w) { w.beginSection(); };
const Step end = [](InfoSeparatorWriter& w) { w.endSection(); };
// The value is captured by copy, since the step runs long after the argument of this call is gone.
Step field(const std::string& v) {
    return [v](InfoSeparatorWriter& w) { w.addField(v); };
}
Step pair(const std::string& a, const std::string& b) {
    return [a, b](InfoSeparatorWriter& w) { w.addPair(a, b); };
}

// Neighbours share one separator: "a" then "b" gives F a F b F. A pair is written as a section of
// two fields. An empty section leaves only F F at the start, but adds G F after a pair. Separators
// inside a value are written unchanged.
TEST(InfoSeparatorWriterTest, WritesNestedSections) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string want;
    } cases[] = {
        {"nothing", {}, ""},
        {"one field", {field("v")}, F + "v" + F},
        {"empty section", {begin, end}, F + F},
        {"empty section after a pair",
         {pair("a", "b"), begin, end},
         F + G + "a" + G + "b" + G + F + G + F},
        {"two pairs",
         {pair("a", "b"), pair("c", "d")},
         F + G + "a" + G + "b" + G + F + G + "c" + G + "d" + G + F},
        {"two levels", {begin, begin, field("x"), end, end}, F + G + R + "x" + R + G + F},
        {"fields around a section",
         {field("a"), field("b"), begin, field("c"), end, field("d")},
         F + "a" + F + "b" + F + G + "c" + G + F + "d" + F},
        {"empty pair", {pair("", "")}, F + G + G + G + F},
        {"separators inside a value",
         {pair("n", "\x1C\x1F")},
         F + G + "n" + G + "\x1C\x1F" + G + F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InfoSeparatorWriter writer;
        for (const auto& step : c.steps)
            step(writer);
        EXPECT_EQ(writer.text(), c.want);
    }
}

TEST(InfoSeparatorWriterTest, RefusesAFourthLevelAndLeavesTheWriterAsItWas) {
    InfoSeparatorWriter writer;
    writer.beginSection();
    writer.beginSection();
    writer.beginSection();
    // Three open sections have used up the four separators, so the next level would have none.
    const std::string before = writer.text();
    QERN_EXPECT_THROW_MESSAGE(writer.beginSection(), std::runtime_error,
                              "Falschbedienung. Zu viele Hierarchie-Ebenen.");
    EXPECT_EQ(writer.text(), before);
    // Still at the deepest level: a field there uses the unit separator.
    writer.addField("u");
    EXPECT_EQ(writer.text(), before + "\x1Fu\x1F");
}

TEST(InfoSeparatorWriterTest, RefusesToEndWithoutASectionAndLeavesTheWriterAsItWas) {
    InfoSeparatorWriter writer;
    writer.addField("a");
    QERN_EXPECT_THROW_MESSAGE(writer.endSection(), std::runtime_error,
                              "Falschbedienung. Vor Ende kein Bereich gestartet.");
    EXPECT_EQ(writer.text(), F + "a" + F);
    // The F that closed "a" also opens the pair, which shows that the failed call added nothing
    // and moved no level.
    writer.addPair("b", "c");
    EXPECT_EQ(writer.text(), F + "a" + F + G + "b" + G + "c" + G + F);
}

}  // namespace
}  // namespace qern::util
