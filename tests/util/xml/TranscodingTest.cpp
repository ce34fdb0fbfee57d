#include "util/xml/detail/Transcoding.h"

#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qern::util::xml {
namespace {

TEST(TranscodingTest, ConvertsBetweenParserStringsAndISO885915) {
    const std::string latin9 =
        "Stra\xDF"
        "e \xA4 \xFC\xBD";
    const WideString wide = toWideString(latin9);
    ASSERT_EQ(wide.length(), latin9.size());
    EXPECT_EQ(wide.data()[wide.length()], 0);
    EXPECT_EQ(wide.data()[7], 0x20AC);   // the euro sign at 0xA4
    EXPECT_EQ(wide.data()[10], 0x0153);  // the ligature at 0xBD
    EXPECT_EQ(toNarrowString(wide.data()), latin9);
    std::string reused = "old";
    assignNarrowString(wide.data(), reused);
    EXPECT_EQ(reused, latin9);
    assignNarrowString(toWideString("Empfaenger").data(), reused);
    EXPECT_EQ(reused, "Empfaenger");
    EXPECT_EQ(toWideString("", 0).length(), 0u);
}

TEST(TranscodingTest, EmptyAndNullGiveTheEmptyText) {
    const XMLCh empty[] = {0};
    EXPECT_EQ(toNarrowString(nullptr), "");
    EXPECT_EQ(toNarrowString(empty), "");
    EXPECT_EQ(toNarrowString(nullptr, false), "");
}

TEST(TranscodingTest, ACharacterOutsideISO885915FailsStrictlyAndBecomesAQuestionMarkLeniently) {
    const XMLCh text[] = {'a', 0x20AC, 0x0141, 'b',
                          0};  // the euro sign is in, the L with stroke is not
    EXPECT_EQ(toNarrowString(text, false), "a\xA4?b");
    QERN_EXPECT_THROW_MESSAGE(
        toNarrowString(text, true), XmlTranscodingError,
        "Fehler beim Transkodieren von Unicode zu ISO-8859-15. Nachricht: \"char 0x141 is not "
        "representable in 'ISO-8859-15' encoding\" Fehlercode: 77");
    std::string reused;
    EXPECT_THROW(assignNarrowString(text, reused), std::runtime_error);
}

// Every character has its own byte or none: the eight places where ISO-8859-15 differs from
// Latin-1 included, and no character dropped on the way (some transcoders skip the
// invisible ones, which made different names equal).
TEST(TranscodingTest, ConvertsEachCharacterToItsOwnByteOrFails) {
    const struct {
        std::basic_string<XMLCh> text;
        const char* lenient;
        bool strictFails;
    } cases[] = {
        {{'B', 0xFEFF}, "B?", true},
        {{'B', 0x200C}, "B?", true},
        {{'B', 0x200D}, "B?", true},
        {{'B', 0xFE0F}, "B?", true},
        {{0xD83D, 0xDE00, 'x'}, "?x", true},  // one character, one "?"
        {{0xDC00, 'x'}, "?x", true},          // a lone surrogate
        {{0xA4}, "?", true},                  // the currency sign is Latin-1's, not ours
        {{0x0160, 0x0161, 0x017D, 0x017E, 0x0152, 0x0153, 0x0178, 0x20AC},
         "\xA6\xA8\xB4\xB8\xBC\xBD\xBE\xA4",
         false},
        {{0xE4, 0xFF, 0xA0, 0x7F}, "\xE4\xFF\xA0\x7F", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lenient);
        EXPECT_EQ(toNarrowString(c.text.c_str(), false), c.lenient);
        if (c.strictFails) {
            EXPECT_THROW(toNarrowString(c.text.c_str(), true), std::runtime_error);
        } else {
            EXPECT_EQ(toNarrowString(c.text.c_str(), true), c.lenient);
        }
    }
}

TEST(TranscodingTest, TheSharedTranscoderIsOneObject) {
    EXPECT_EQ(sharedTranscoder(), sharedTranscoder());
    EXPECT_NE(sharedTranscoder(), nullptr);
}

}  // namespace
}  // namespace qern::util::xml
