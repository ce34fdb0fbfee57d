#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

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

std::string repeated(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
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

TEST(RandomGeneratorTest, ForbiddenStringsAreErasedAsTheDrawsFall) {
    // The oracle draws with the standard library's engine, erases each forbidden string in
    // set order until none is left, and refills: the identifiers of an ordinary set are
    // exactly those of these draws.
    const Words forbidden{"AB", "C", "ZZ"};
    RandomGenerator generator(20151108);
    std::mt19937 oracle(20151108);
    for (int i = 0; i < 200; ++i) {
        std::string want;
        for (;;) {
            const auto index = oracle() / 126322567u;
            if (index > 33) continue;
            want.push_back(RandomGenerator::alphabet[index]);
            if (want.size() < 6) continue;
            for (const std::string& word : forbidden) {
                for (auto at = want.find(word); at != std::string::npos; at = want.find(word))
                    want.erase(at, word.size());
            }
            if (want.size() == 6) break;
        }
        ASSERT_EQ(generator.randomId(6, forbidden), want) << i;
    }
}

// Sets that leave only a few identifiers: drawing and erasing alone would take minutes or
// longer for each of these, and the identifiers are built once the draws do not come.
TEST(RandomGeneratorTest, RareIdentifiersAreFoundInBoundedTime) {
    Words pairs;
    for (const char a : RandomGenerator::alphabet) {
        for (const char b : RandomGenerator::alphabet) {
            if (std::string{a, b} != "12" && std::string{a, b} != "21") pairs.insert({a, b});
        }
    }
    Words alternating = singlesExcept("AB");
    alternating.insert({"AA", "BB"});
    Words onlyAB = singlesExcept("AB");
    onlyAB.insert({"AA", "BB", "BA"});
    const struct {
        const char* name;
        const Words& forbidden;
        std::size_t length;
        std::set<std::string> want;
    } cases[] = {
        {"pairs but 12 and 21", pairs, 2, {"12", "21"}},
        {"pairs but 12 and 21", pairs, 5, {"12121", "21212"}},
        {"pairs but 12 and 21", pairs, 8, {"12121212", "21212121"}},
        {"A and B alternating", alternating, 200, {repeated("AB", 100), repeated("BA", 100)}},
        {"AB alone", onlyAB, 2, {"AB"}},
    };
    const auto started = std::chrono::steady_clock::now();
    RandomGenerator generator(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(c.length));
        std::set<std::string> seen;
        for (int i = 0; i < 8; ++i)
            seen.insert(generator.randomId(c.length, c.forbidden));
        // Built identifiers are drawn too: with this seed each choice comes up.
        EXPECT_EQ(seen, c.want);
    }
    // The old draws took minutes for the second case alone.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// Over the two characters A and B, with small random sets of forbidden strings, every
// length that some string avoiding them has must give such a string, and every other
// length must be refused; enumerating all strings is the oracle.
TEST(RandomGeneratorTest, DecidesAndBuildsAsEnumerationDoes) {
    const Words others = singlesExcept("AB");
    std::mt19937 pick(42);
    RandomGenerator generator(9);
    for (int set = 0; set < 60; ++set) {
        Words forbidden = others;
        std::vector<std::string> words;
        const int count = 1 + static_cast<int>(pick() % 4);
        for (int w = 0; w < count; ++w) {
            std::string word;
            const std::size_t length = 1 + pick() % 4;
            for (std::size_t i = 0; i < length; ++i)
                word.push_back(pick() % 2 == 0 ? 'A' : 'B');
            forbidden.insert(word);
            words.push_back(word);
        }
        for (std::size_t length = 1; length <= 7; ++length) {
            std::string trace = "length " + std::to_string(length) + ", forbidden";
            for (const std::string& word : words)
                trace += " " + word;
            SCOPED_TRACE(trace);
            bool possible = false;
            for (std::size_t bits = 0; bits < (std::size_t{1} << length) && !possible; ++bits) {
                std::string candidate;
                for (std::size_t i = 0; i < length; ++i)
                    candidate.push_back((bits >> i & 1) != 0 ? 'B' : 'A');
                possible = std::none_of(words.begin(), words.end(), [&](const std::string& w) {
                    return candidate.find(w) != std::string::npos;
                });
            }
            if (!possible) {
                EXPECT_THROW(generator.randomId(length, forbidden), std::invalid_argument);
                continue;
            }
            const std::string id = generator.randomId(length, forbidden);
            ASSERT_EQ(id.size(), length);
            EXPECT_EQ(id.find_first_not_of("AB"), std::string::npos) << id;
            for (const std::string& word : words)
                EXPECT_EQ(id.find(word), std::string::npos) << id;
        }
    }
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
