/*
 * Checks how a program's command line turns into UTF-8 arguments and how a file is read by a UTF-8
 * name. The cases built only for Windows add the two conversions between UTF-16 and UTF-8 and the
 * splitting of a raw command line. Text beyond ASCII is spelled as escapes, so the expected bytes
 * don't hang on the encoding that a compiler assumes for the source.
 */
#include "tools/terminal/Console.h"
#include "tools/terminal/InputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qern::tools {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own below the build folder, made empty.
fs::path scratchFolder() {
    // The name comes from the running test, so this works only inside a test's body: outside one,
    // current_test_info() is null.
    fs::path folder = fs::path(QERN_SCRATCH_DIR) /
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(ConsoleTest, ArgvPointsAtTheArgumentsAndEndsWithANullPointer) {
#ifdef _WIN32
    // Given no arguments at all, the console must still report at least one, the program's own
    // name: here the list does not come from the parameters.
    const Console console(0, nullptr);
    ASSERT_GE(console.argc(), 1);
    EXPECT_NE(console.arguments()[0].find("terminal_tests"), std::string::npos);
#else
    // Elsewhere the bytes pass through as they are, also those that are not UTF-8.
    const std::vector<std::string> given{"qern-xml", "//Gru\xc3\x9f", "\xff", ""};
    // A copy, because argv needs writable characters while `given` must stay as the text to
    // compare with. The pointers hold only as long as `storage` is not changed.
    std::vector<std::string> storage = given;
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const Console console(static_cast<int>(given.size()), argv.data());
    EXPECT_EQ(console.arguments(), given);
#endif
    ASSERT_EQ(console.argc(), static_cast<int>(console.arguments().size()));
    for (int i = 0; i < console.argc(); ++i) {
        EXPECT_EQ(console.argv()[i], console.arguments()[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(console.argv()[console.argc()], nullptr);
}

TEST(InputFileNameTest, ReadsAFileWhoseNameHoldsUmlautsAndSharpS) {
    // The literal is cut after some escapes because a hex escape takes in every hex digit that
    // follows: "\xbcf" would swallow the f of "fung".
    const std::string name =
        "Pr\xc3\xbc"
        "fung-Gr\xc3\xbc\xc3\x9f"
        "e.xml";
    const fs::path folder = scratchFolder();
    // A lone E4 byte is not UTF-8, and CR LF stands beside a bare LF, so equality shows that the
    // bytes come back neither decoded nor with changed line ends.
    const std::string content = "<a>\r\n\xe4</a>\n";
    {
        std::ofstream out(folder / fs::u8path(name), std::ios::binary);
        out << content;
    }
    EXPECT_EQ(readInputFile((folder / fs::u8path(name)).u8string()), content);

    const std::string missing = (folder / fs::u8path("fehlt-\xc3\xbc.xml")).u8string();
    try {
        readInputFile(missing);
        ADD_FAILURE() << "read a file that is not there";
    } catch (const InputFileError& e) {
        EXPECT_EQ(e.path(), missing);
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix and leaves the system's reason after it open.
        EXPECT_EQ(std::string(e.what()).rfind(missing + ": ", 0), 0u) << e.what();
    }
}

#ifdef _WIN32

struct Conversion {
    std::wstring wide;
    std::string utf8;
};

TEST(ConsoleTest, ConvertsBetweenUtf16AndUtf8) {
    const Conversion cases[] = {
        {L"", ""},
        {L"//Gru\u00df", "//Gru\xc3\x9f"},
        {L"Pr\u00fcfung/Gr\u00fc\u00dfe.xml",
         "Pr\xc3\xbc"
         "fung/Gr\xc3\xbc\xc3\x9f"
         "e.xml"},
        {L"\u20ac 5", "\xe2\x82\xac 5"},
        // A character beyond the 16-bit range: a surrogate pair, four bytes.
        {L"\xd834\xdd1e", "\xf0\x9d\x84\x9e"},
    };
    // Each row is checked in both directions. The unpaired surrogate stays outside the table
    // because its replacement, EF BF BD, does not convert back to it.
    for (const Conversion& c : cases) {
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.utf8;
    }
    // Windows names may hold an unpaired surrogate; it has no UTF-8 form.
    EXPECT_EQ(utf8FromWide(L"a\xd800"), "a\xef\xbf\xbd");
}

TEST(ConsoleTest, RefusesTextThatIsNotUtf8) {
    const char* const cases[] = {
        "\xff",          // never in UTF-8
        "Gru\xc3",       // a sequence cut short
        "\xe4rger",      // ISO-8859-15, not UTF-8
        "\xc0\xaf",      // an overlong "/"
        "\xed\xa0\x80",  // a surrogate, encoded
    };
    for (const char* text : cases)
        EXPECT_EQ(wideFromUtf8(text), std::nullopt) << text;
}

TEST(ConsoleTest, SplitsACommandLineAsWindowsDoesIntoUtf8) {
    const struct {
        std::wstring commandLine;
        std::vector<std::string> arguments;
    } cases[] = {
        {L"qern-xml.exe read \"Pr\u00fcfung/Gr\u00fc\u00dfe.xml\" //Gru\u00df",
         {"qern-xml.exe", "read",
          "Pr\xc3\xbc"
          "fung/Gr\xc3\xbc\xc3\x9f"
          "e.xml",
          "//Gru\xc3\x9f"}},
        {L"x \"a b\" \"\" c\\\"d", {"x", "a b", "", "c\"d"}},
        {L"x a\\\\b \"c\\\\\"", {"x", "a\\\\b", "c\\"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Arguments(c.commandLine), c.arguments);
}

TEST(InputFileNameTest, RefusesAFileNameThatIsNotUtf8) {
    // E4 would open a three-byte sequence, but "r" can't continue it. The whole message is
    // compared, so a plain "not found" would fail the test.
    const std::string name = scratchFolder().u8string() + "/\xe4rger.xml";
    try {
        readInputFile(name);
        ADD_FAILURE() << "read a file that is not there";
    } catch (const InputFileError& e) {
        EXPECT_EQ(std::string(e.what()), name + ": not a UTF-8 file name");
    }
}

#endif

}  // namespace
}  // namespace qern::tools
