#include "util/Text.h"

#include <gtest/gtest.h>

namespace qern::util {
namespace {

TEST(TextTest, ToLowerChangesOnlyAsciiLettersInTheClassicLocale) {
    EXPECT_EQ(toLower("ISO-8859-15"), "iso-8859-15");
    EXPECT_EQ(toLower("\xC4"
                      "B"),
              "\xC4"
              "b");
    EXPECT_EQ(toLower(std::string("A\0Z", 3)), std::string("a\0z", 3));
    EXPECT_EQ(toLower(""), "");
}

TEST(TextTest, TrimRemovesSetBytesAtBothEnds) {
    const std::string blanks = " \t\r\n";
    const struct {
        const char* text;
        const char* set;
        const char* want;
    } cases[] = {
        {"  iso-8859-15\r\n", " \t\r\n", "iso-8859-15"},
        {" \t\r\n\t ", " \t\r\n", ""},
        {"", " \t\r\n", ""},
        {" a b ", " \t\r\n", "a b"},
        {"  x  ", "", "  x  "},
        {"xxAxx", "x", "A"},
        {"aAa", "A", "aAa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text, c.set), c.want);
    }
}

TEST(TextTest, ReplaceAllGoesLeftToRightWithoutOverlap) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        const char* want;
    } cases[] = {
        {"a-->b-->", "-->", "--&gt;", "a--&gt;b--&gt;"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"abc", "", "x", "abc"},
        {"?>?>", "?>", "?&gt;", "?&gt;?&gt;"},
        {"none", "x", "y", "none"},
        {"", "x", "y", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.want);
    }
}

}  // namespace
}  // namespace qern::util
