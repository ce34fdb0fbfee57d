/*
 * Pins down the host's helpers one at a time: the table that turns a Land number into a recipient,
 * the splitter for processing info text, the registry that records what a plugin registers, and
 * the conversion from Latin-9 to UTF-8. The resolver reads its table from a file or a stream, and
 * bad content or an unreadable file surfaces as a LandTableError whose text starts with the
 * source's name. The tests share no state, so they can run in any order.
 */
#include "host/PluginRegistry.h"
#include "host/ProcessingInfoText.h"
#include "host/RecipientResolver.h"
#include "tools/terminal/Latin9.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qern::plugin2::host {
namespace {

TEST(RecipientResolverTest, TheDefaultTableMapsEveryTaxOfficePrefix) {
    const auto resolver = RecipientResolver::fromFile(QERN_LAND_TABLE_PATH);
    // Several numbers may lead to one recipient, as 51, 52 and 53 do to "05". A number without an
    // entry, even a negative one, gives an empty string and no exception.
    const struct {
        int number;
        const char* recipient;
    } cases[] = {
        {10, "10"}, {11, "11"}, {21, "01"}, {22, "02"}, {23, "03"}, {24, "04"},
        {26, "06"}, {27, "07"}, {28, "08"}, {30, "12"}, {31, "15"}, {32, "14"},
        {40, "13"}, {41, "16"}, {51, "05"}, {52, "05"}, {53, "05"}, {91, "09"},
        {92, "09"}, {0, ""},    {25, ""},   {99, ""},   {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(resolver.bundeslandFor(c.number), c.recipient);
    }
    // The cases above hold 19 numbers with a recipient, so the size shows that the table has no
    // further entry. A new row in the table needs a new case and a new count here.
    EXPECT_EQ(resolver.table().size(), 19u);
}

TEST(RecipientResolverTest, ABadTableNamesTheFileAndLine) {
    // Comments and blank lines count towards the line number: the duplicate after "# c" is
    // reported at 3, and the short row after a blank line at 2.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"# c\n28;08;BW\n28;08;BW\n", "t.csv:3: Land number 28 is listed twice"},
        {"\n28;08\n", "t.csv:2: expected NUMBER;RECIPIENT;NAME, found 2 field(s)"},
        {"2;08;x\n", "t.csv:1: the Land number must be two digits, not \"2\""},
        {"ab;08;x\n", "t.csv:1: the Land number must be two digits, not \"ab\""},
        {"28;;x\n", "t.csv:1: the recipient is empty"},
        {"28;08;x;y\n", "t.csv:1: expected NUMBER;RECIPIENT;NAME, found 4 field(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        try {
            RecipientResolver::fromStream(in, "t.csv");
            // ADD_FAILURE records the failure without throwing, so the loop goes on to the next
            // case.
            ADD_FAILURE() << "no exception";
        } catch (const LandTableError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(RecipientResolverTest, AFileThatCantBeReadIsAnError) {
    // The part after the path is the system's own message for ENOENT and EISDIR, so the cases
    // depend on the platform's wording.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"no/such/table.csv", "no/such/table.csv: No such file or directory"},
        {QERN_LAND_TABLE_DIR, QERN_LAND_TABLE_DIR ": Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            RecipientResolver::fromFile(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const LandTableError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(RecipientResolverTest, CarriageReturnsAndCommentsAreSkipped) {
    // The line holding only "\r" must count as blank, or it would fail as a row with too few
    // fields. "09" is read as decimal 9, and the recipient is free text rather than a number.
    std::istringstream in("# comment\r\n\r\n09;Bayern;By\r\n");
    const auto resolver = RecipientResolver::fromStream(in, "t");
    EXPECT_EQ(resolver.bundeslandFor(9), "Bayern");
}

TEST(ProcessingInfoTextTest, SplitsPairsAndRejectsOtherShapes) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(splitProcessingInfo(""), Pairs{});
    // The literals are split because a hex escape takes in every hex digit after it: "\x1Da" would
    // be one escape, not a separator and an "a". The second group has three separators with
    // nothing between them, which is a valid pair of empty strings.
    EXPECT_EQ(splitProcessingInfo("\x1C\x1D"
                                  "a\x1D"
                                  "b\x1D\x1C\x1D\x1D\x1D\x1C"),
              (Pairs{{"a", "b"}, {"", ""}}));
    // In turn: no leading \x1C, a last pair without its closing \x1C, a pair with a name but no
    // value, and a group without any \x1D.
    for (const char* bad : {"x",
                            "\x1C\x1D"
                            "a\x1D"
                            "b\x1D",
                            "\x1C\x1D"
                            "a\x1D\x1C",
                            "\x1C"
                            "a\x1C"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(splitProcessingInfo(bad), std::runtime_error);
    }
}

// A plugin may register again; the host goes by the last registration of each kind.
TEST(PluginRegistryTest, AnswersFromTheLastRegistrationOfEachKind) {
    // Built with false, the registry answers false to the registrations checked below but still
    // records them.
    PluginRegistry registry(false);
    EXPECT_EQ(registry.versions(), nullptr);
    EXPECT_EQ(registry.factoryFor(4), nullptr);
    // A named string, because the registry keeps the address of the caller's object as well as its
    // text, and the test compares that address.
    const std::string interfaceVersion = "3";
    EXPECT_FALSE(registry.registerFactory(4, "first", "P", "t"));
    EXPECT_FALSE(registry.registerVersions("1", "2", "old"));
    registry.registerFactory(2, "data", "P", "");
    registry.registerVersions("1", "2", interfaceVersion);
    registry.registerFactory(4, "second", "Q", "");

    // The calls stay in the order they came, both kinds in one list, so index 1 is the first
    // registerVersions.
    ASSERT_EQ(registry.calls().size(), 5u);
    EXPECT_TRUE(std::holds_alternative<PluginRegistry::Versions>(registry.calls()[1]));
    const auto* versions = registry.versions();
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->interfaceVersion, "3");
    EXPECT_EQ(versions->interfaceVersionObject, &interfaceVersion);
    std::vector<std::string> names;
    for (const auto& factory : registry.factories())
        names.push_back(factory.name);
    // The replaced factory "first" stays in the list; only factoryFor prefers the later one.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "data", "second"}));
    ASSERT_NE(registry.factoryFor(4), nullptr);
    EXPECT_EQ(registry.factoryFor(4)->name, "second");
    EXPECT_EQ(registry.factoryFor(4)->procedure, "Q");
    ASSERT_NE(registry.factoryFor(2), nullptr);
    EXPECT_EQ(registry.factoryFor(2)->name, "data");
    EXPECT_EQ(registry.factoryFor(7), nullptr);
}

TEST(TerminalTest, Latin9BecomesUtf8) {
    using qern::tools::latin9ToUtf8;
    EXPECT_EQ(latin9ToUtf8("abc"), "abc");
    EXPECT_EQ(latin9ToUtf8("\xFC"), "\xC3\xBC");
    // Latin-9 differs from Latin-1 here: 0xA4 is the euro sign, U+20AC, which takes three bytes in
    // UTF-8. The next line has two more such places, 0xBE as U+0178 and 0xA6 as U+0160.
    EXPECT_EQ(latin9ToUtf8("\xA4"), "\xE2\x82\xAC");
    EXPECT_EQ(latin9ToUtf8("\xBE\xA6"), "\xC5\xB8\xC5\xA0");
    // The explicit length keeps the zero byte, which would otherwise end the string.
    EXPECT_EQ(latin9ToUtf8(std::string("\0", 1)), std::string("\0", 1));
}

}  // namespace
}  // namespace qern::plugin2::host
