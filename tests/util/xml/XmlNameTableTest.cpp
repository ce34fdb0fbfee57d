#include "util/xml/detail/XmlNameTable.h"

#include "util/xml/XmlErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

using Units = std::basic_string<XMLCh>;

Units units(const std::string& latin) {
    Units out;
    for (const char c : latin)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

// The parser hands a name it has handed before mostly at the same address, but an address
// may hold another name later: the table must answer from the text, never from the
// address alone. One buffer is rewritten in place between the lookups.
TEST(XmlNameTableTest, AnAddressGivesTheNumberOfTheTextItHoldsNow) {
    const std::vector<std::string> texts = {
        "Empfaenger", "Empfaenger", "Empfaengerin", "Empfaenger", "Empfaeng", "Empf", "id", "Empf"};
    XmlNameTable names;
    XMLCh buffer[32] = {};
    std::vector<std::uint32_t> ids;
    for (const std::string& text : texts) {
        const Units name = units(text);
        std::copy(name.begin(), name.end(), buffer);
        buffer[name.size()] = 0;
        ids.push_back(names.idOf(buffer));
        EXPECT_EQ(names.name(ids.back()), text);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < texts.size(); ++j) {
            EXPECT_EQ(ids[i] == ids[j], texts[i] == texts[j]) << texts[i] << " " << texts[j];
        }
    }
    // The same names from other addresses, and from 8-bit text, share the numbers.
    const Units other = units("Empfaengerin");
    EXPECT_EQ(names.idOf(other.c_str()), ids[2]);
    EXPECT_EQ(names.idOf(std::string("id")), ids[6]);
}

// Each document's parser hands its names at new addresses, mostly in the order of the last
// document: a name is looked for as the one that followed the last, and only taken so when
// its text is that name's.
TEST(XmlNameTableTest, ANameThatFollowsAnotherThanLastTimeGetsItsOwnNumber) {
    const std::vector<std::vector<std::string>> documents = {
        {"Kopf", "Empfaenger", "id"},
        {"Kopf", "Empfaenger", "id"},
        {"Kopf", "Empfaengerin", "id"},
        {"Kopf", "Empfaenge", "Kopf", "id", "Empfaenger"},
    };
    XmlNameTable names;
    for (const auto& document : documents) {
        // Units of their own per document, so that no address is met again.
        std::vector<Units> held;
        for (const std::string& name : document) {
            held.push_back(units(name));
            const std::uint32_t id = names.idOf(held.back().c_str());
            EXPECT_EQ(names.name(id), name);
            EXPECT_EQ(names.idOf(name), id);
        }
    }
}

TEST(XmlNameTableTest, NamesBeyondAsciiAreConvertedAsEverywhereElse) {
    struct Case {
        Units units;
        std::string name;  // ISO-8859-15
    };
    const std::vector<Case> cases = {
        {Units{'G', 'r', 0xFC, 0xDF, 'e'},
         "Gr\xFC\xDF"
         "e"},
        {Units{0x20AC}, "\xA4"},
        {Units{0x00A4}, ""},  // the currency sign has no place in ISO-8859-15
    };
    XmlNameTable names;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            if (c.name.empty()) {
                EXPECT_THROW(names.idOf(c.units.c_str()), XmlTranscodingError);
                continue;
            }
            const std::uint32_t id = names.idOf(c.units.c_str());
            EXPECT_EQ(names.name(id), c.name);
            EXPECT_EQ(names.idOf(c.name), id);
        }
    }
}

TEST(XmlNameTableTest, StartsTheNumbersAnewOnlyOnceItHoldsManyNames) {
    XmlNameTable names;
    const std::uint32_t first = names.idOf(std::string("A"));
    EXPECT_FALSE(names.clearIfFull());
    EXPECT_EQ(names.idOf(std::string("A")), first);
    for (int i = 0; i < 5000; ++i)
        names.idOf("n" + std::to_string(i));
    const std::uint64_t generation = names.generation();
    EXPECT_TRUE(names.clearIfFull());
    EXPECT_EQ(names.generation(), generation + 1);
    EXPECT_EQ(names.idOf(std::string("n4999")), first);
    EXPECT_EQ(names.name(first), "n4999");
}

}  // namespace
}  // namespace qern::util::xml
