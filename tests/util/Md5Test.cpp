#include "util/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qern::digest {
namespace {

std::string hex(const MD5::Digest& digest) {
    std::string text;
    char byte[3];
    for (const auto b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

std::string md5Hex(const std::string& message) {
    MD5 md5;
    return hex(md5.digest(message.data(), 0, message.size()));
}

// 'a', 'b', ... 'z', 'a', ...: a message whose bytes differ, so a byte in the wrong place of a
// block changes the digest.
std::string alphabetMessage(std::size_t length) {
    std::string message;
    for (std::size_t i = 0; i < length; ++i) {
        message.push_back(static_cast<char>('a' + i % 26));
    }
    return message;
}

TEST(Md5Test, DigestsTheRfc1321Suite) {
    const struct {
        const char* message;
        const char* want;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(md5Hex(c.message), c.want);
    }
}

TEST(Md5Test, PadsAtTheBlockBoundaries) {
    // 56 and more bytes in the last block need a second padding block (120 - i bytes).
    const struct {
        std::size_t length;
        const char* want;
    } cases[] = {
        {55, "0d7ae056b2f015cd7dc67494efd658f1"},  {56, "31fcfb5165169eb55898e7e4cf34d19a"},
        {57, "fd62afaf3aa1e2a52882cb464f5ccc4d"},  {63, "1b30c0670c15e7da3c2ba7bce77ebe99"},
        {64, "a2eaf6295c32adc403865fd96a2f182b"},  {65, "eba2cce0ca8df47e62414a736b3105a2"},
        {119, "b05187e08da41fa3ef16bd56afaafd99"}, {120, "62af9b597a9f55e16ab2b897387fc052"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(md5Hex(alphabetMessage(c.length)), c.want);
    }
}

TEST(Md5Test, PiecesGiveTheDigestOfTheWhole) {
    const std::string message = alphabetMessage(130);
    for (std::size_t cut = 0; cut <= message.size(); ++cut) {
        SCOPED_TRACE(cut);
        MD5 md5;
        md5.update(message.data(), 0, cut);
        md5.update(message.data(), cut, message.size() - cut);
        EXPECT_EQ(hex(md5.finish()), "a69d9a9991712224e6a899482474c56c");
    }
    MD5 bytewise;
    for (const char c : std::string("abc")) {
        bytewise.update(&c, 0, 1);
    }
    EXPECT_EQ(hex(bytewise.finish()), "900150983cd24fb0d6963f7d28e17f72");

    MD5 offset;
    EXPECT_EQ(hex(offset.digest("--abc--", 2, 3)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, ContinuesFromTheFinalisedState) {
    // The expected values come from an independent model of the continuation: the padded
    // state is kept, and the count goes on from the padding without the length bytes.
    MD5 md5;
    EXPECT_EQ(hex(md5.digest("abcdefgh", 0, 8)), "e8dc4081b13434b45189a720b77b6818");
    EXPECT_EQ(hex(md5.digest("ijkl", 0, 4)), "de3aa7cd5aab71d6a5c78d53aab97617");
    EXPECT_NE(md5Hex("abcdefghijkl"), "de3aa7cd5aab71d6a5c78d53aab97617");

    MD5 again;
    again.digest("abc", 0, 3);
    EXPECT_EQ(hex(again.finish()), "ab32b7d610b8276088dc6cdcfe9adbf3");
}

TEST(Md5Test, ComparesTheLastDigests) {
    MD5 abc1;
    MD5 abc2;
    MD5 empty;
    abc1.digest("abc", 0, 3);
    abc2.digest("abc", 0, 3);
    empty.finish();
    EXPECT_EQ(abc1.compare(abc2), 0);
    // 90 01 ... against d4 1d ...: the first byte decides, taken unsigned.
    EXPECT_EQ(abc1.compare(empty), -1);
    EXPECT_EQ(empty.compare(abc1), 1);
    EXPECT_EQ(MD5().compare(MD5()), 0);
}

}  // namespace
}  // namespace qern::digest
