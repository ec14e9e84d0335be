/*
 * Checks a string key that either points at the caller's text or owns a copy of it. Equality, hash
 * and order depend on the bytes alone, so a borrowed key can look up an owned one in a hash table.
 */
#include "base/name_key.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace name_key_test {

namespace {

TEST(NameKey, BorrowingAndOwningKeysAgree) {
    std::string text = "abc";
    NameKey borrowing(text.c_str());
    NameKey owning = borrowing;
    // Has to come before the text is changed below, because a key that only borrows follows the
    // caller's buffer.
    owning.own();
    EXPECT_FALSE(borrowing.owns());
    EXPECT_TRUE(owning.owns());
    EXPECT_EQ(borrowing, owning);
    EXPECT_EQ(borrowing.hash(), owning.hash());
    text[0] = 'x'; // the owning key keeps its copy
    EXPECT_STREQ(owning.text(), "abc");
    EXPECT_NE(borrowing, owning);
}

TEST(NameKey, HashAndOrder) {
    EXPECT_EQ(NameKey("").hash(), 0u);
    // One step by hand: h = 0 ^ (0 + 0 + 'a' + 0x9E3779B9).
    EXPECT_EQ(NameKey("a").hash(), 0x9E3779B9u + 'a');
    // Bytes above 0x7F count as negative values.
    const std::uint64_t negative = std::uint64_t(-1) + 0x9E3779B9u;
    // Widened to 64 bits, -1 plus the constant wraps round to 0x9E3779B8; a byte taken as 255
    // would give 0x9E3779B9 + 255 instead.
    EXPECT_EQ(NameKey("\xff").hash(), negative);
    EXPECT_LT(NameKey("ab"), NameKey("abc"));
    EXPECT_LT(NameKey("abc"), NameKey("abd"));
    EXPECT_FALSE(NameKey("b") < NameKey("a"));
}

TEST(NameKey, LooksUpStoredKeysWithABorrowedText) {
    std::unordered_map<NameKey, int> table;
    NameKey stored("u_texture");
    stored.own();
    table.emplace(std::move(stored), 3);
    const std::string probe = "u_texture";
    // The probe is a separate buffer, so a match must come from the bytes and not from the
    // pointer.
    auto found = table.find(NameKey(probe.c_str()));
    ASSERT_NE(found, table.end());
    EXPECT_EQ(found->second, 3);
    EXPECT_EQ(table.count(NameKey("u_mvp")), 0u);
}

} // namespace

} // namespace name_key_test
