#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace qern::util {
namespace {

using Words = std::set<std::string>;

Words singlesExcept(const std::string& kept) {
    Words words;
    for (const char c : RandomGenerator::alphabet) {
        if (kept.find(c) == std::string::npos) words.insert(std::string(1, c));
    }
    return words;
}

void expectInvalid(RandomGenerator& generator, std::size_t length, const Words& forbidden,
                   const char* message) {
    SCOPED_TRACE(message);
    try {
        generator.randomId(length, forbidden);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(RandomGeneratorTest, FollowsTheMersenneTwisterThroughItsBuckets) {
    // The standard library's engine is the oracle for the outputs; a uniform draw in [0, 33]
    // takes output / 126322567 and draws again above 33, and [0, 2^31 - 1] takes output / 2.
    RandomGenerator generator(20151108);
    std::mt19937 oracle(20151108);
    std::string want;
    while (want.size() < 500) {
        const auto index = oracle() / 126322567u;
        if (index <= 33) want.push_back(RandomGenerator::alphabet[index]);
    }
    EXPECT_EQ(generator.randomId(500), want);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(generator.nextInt(), static_cast<std::int32_t>(oracle() / 2));
    }
}

TEST(RandomGeneratorTest, IdentifiersUseOnlyTheAlphabet) {
    EXPECT_EQ(RandomGenerator::alphabet.size(), 34u);
    EXPECT_EQ(RandomGenerator::alphabet.find_first_of("0O"), std::string::npos);
    RandomGenerator generator(1);
    std::set<char> seen;
    for (int i = 0; i < 300; ++i) {
        const std::string id = generator.randomId(3);
        ASSERT_EQ(id.size(), 3u);
        ASSERT_EQ(id.find_first_not_of(RandomGenerator::alphabet), std::string::npos) << id;
        seen.insert(id.begin(), id.end());
    }
    EXPECT_EQ(seen.size(), 34u);
}

TEST(RandomGeneratorTest, ForbiddenStringsNeverStayAlsoAcrossAJoin) {
    RandomGenerator generator(7);
    for (int i = 0; i < 500; ++i) {
        const std::string id = generator.randomId(8, {"AB", "C"});
        ASSERT_EQ(id.size(), 8u);
        ASSERT_EQ(id.find("AB"), std::string::npos) << id;
        ASSERT_EQ(id.find('C'), std::string::npos) << id;
    }
    // Over A, B and C alone, removing "C" from "ACB" joins a new "AB": only B...BA...A can
    // survive, and it takes many joins to get there.
    Words forbidden = singlesExcept("ABC");
    forbidden.insert({"AB", "C"});
    for (int i = 0; i < 200; ++i) {
        const std::string id = generator.randomId(6, forbidden);
        ASSERT_EQ(id.size(), 6u);
        ASSERT_EQ(id.find_first_not_of("AB"), std::string::npos) << id;
        ASSERT_EQ(id.find("AB"), std::string::npos) << id;
    }
    // Strings that cannot occur do no harm.
    EXPECT_EQ(generator.randomId(4, {"", "0", "a", "O1"}).size(), 4u);
}

TEST(RandomGeneratorTest, RejectsRequestsNoIdentifierCanMeet) {
    RandomGenerator generator(3);
    expectInvalid(generator, 0, {}, "Zufallskennung der Laenge 0 angefordert");
    expectInvalid(generator, 1, singlesExcept(""),
                  "Zufallskennung der Laenge 1 angefordert, die die verbotenen Zeichenfolgen "
                  "ausschliessen");

    // Only "A" is left, and "AA" is forbidden: one character is possible, two are not.
    Words onlyOneA = singlesExcept("A");
    onlyOneA.insert("AA");
    EXPECT_EQ(generator.randomId(1, onlyOneA), "A");
    expectInvalid(generator, 2, onlyOneA,
                  "Zufallskennung der Laenge 2 angefordert, die die verbotenen Zeichenfolgen "
                  "ausschliessen");

    // Every pair forbidden: single characters only.
    Words pairs;
    for (const char a : RandomGenerator::alphabet) {
        for (const char b : RandomGenerator::alphabet) {
            pairs.insert(std::string{a, b});
        }
    }
    EXPECT_EQ(generator.randomId(1, pairs).size(), 1u);
    expectInvalid(generator, 2, pairs,
                  "Zufallskennung der Laenge 2 angefordert, die die verbotenen Zeichenfolgen "
                  "ausschliessen");

    // A and B must alternate, and with "ABAB" and "BABA" gone ABA and BAB are the longest.
    Words alternating = singlesExcept("AB");
    alternating.insert({"AA", "BB", "ABAB", "BABA"});
    EXPECT_EQ(generator.randomId(3, alternating).size(), 3u);
    expectInvalid(generator, 4, alternating,
                  "Zufallskennung der Laenge 4 angefordert, die die verbotenen Zeichenfolgen "
                  "ausschliessen");

    // Without "ABAB" and "BABA" alternation can go on for ever, so any length is possible.
    Words cycle = singlesExcept("AB");
    cycle.insert({"AA", "BB"});
    const std::string id = generator.randomId(40, cycle);
    EXPECT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("AB"), std::string::npos) << id;
    EXPECT_EQ(id.find("AA"), std::string::npos) << id;
    EXPECT_EQ(id.find("BB"), std::string::npos) << id;
}

TEST(RandomGeneratorTest, NextIntStaysInItsHalfOpenRange) {
    RandomGenerator generator(11);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(generator.nextInt(5, 6), 5);
    }
    std::set<std::int32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t value = generator.nextInt(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    const std::int32_t wide = generator.nextInt(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
    EXPECT_GE(generator.nextInt(), 0);
    for (const auto& [min, max] :
         {std::pair{6, 5}, std::pair{5, 5}, std::pair{INT32_MAX, INT32_MIN}}) {
        SCOPED_TRACE(min);
        try {
            generator.nextInt(min, max);
            ADD_FAILURE() << "no exception";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(),
                         "Zufallszahl im ungueltigen Intervall angefordert: min ist nicht kleiner "
                         "max");
        }
    }
}

TEST(RandomGeneratorTest, SeedComesFromTheContinuedDigest) {
    // Computed with an independent model of the digest context that keeps its state
    // across finalisations.
    EXPECT_EQ(RandomGenerator::deriveSeed(735910 * std::int64_t{86400000} + 50709007, 4242, 1234,
                                          {1804289383, 846930886, 1681692777}),
              2805287753u);
}

TEST(RandomGeneratorTest, InstanceIsSeededOncePerProcess) {
    RandomGenerator& first = RandomGenerator::instance();
    const std::string id = first.randomId(12);
    EXPECT_EQ(&RandomGenerator::instance(), &first);
    EXPECT_EQ(id.size(), 12u);
    EXPECT_NE(RandomGenerator::instance().randomId(12), id);
}

}  // namespace
}  // namespace qern::util
