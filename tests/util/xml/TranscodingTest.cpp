#include "util/xml/Transcoding.h"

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
    EXPECT_EQ(toNarrowString(text, false), "a??b");
    try {
        toNarrowString(text, true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Fehler beim Transkodieren von Unicode zu ISO-8859-15. Nachricht: \"char "
                     "0x62 is not representable in 'ISO-8859-15' encoding\" Fehlercode: 77");
    }
    std::string reused;
    EXPECT_THROW(assignNarrowString(text, reused), std::runtime_error);
}

TEST(TranscodingTest, TheSharedTranscoderIsOneObject) {
    EXPECT_EQ(sharedTranscoder(), sharedTranscoder());
    EXPECT_NE(sharedTranscoder(), nullptr);
}

}  // namespace
}  // namespace qern::util::xml
