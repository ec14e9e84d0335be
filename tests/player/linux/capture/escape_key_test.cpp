#include "player/linux/capture/escape_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>

namespace escape_key_test {

namespace {

using Clock = EscapeKey::Clock;

struct KeysCase {
    const char* name;
    std::string first;  // read at once
    std::string second; // read later, within the wait ("" for nothing)
    bool stops;         // a lone Esc was typed, once the wait is over
};

const KeysCase keysCases[] = {
    {"Esc alone", "\x1b", "", true},
    {"Esc after ordinary keys", "ab\x1b", "", true},
    {"Esc typed twice", "\x1b\x1b", "", true},
    {"Right arrow", "\x1b[C", "", false},
    {"Shift+Right (parameters)", "\x1b[1;2C", "", false},
    {"Page Up", "\x1b[5~", "", false},
    {"F1", "\x1bOP", "", false},
    {"Alt+x", "\x1bx", "", false},
    {"arrow split after its Esc", "\x1b", "[D", false},
    {"arrow split inside", "\x1b[", "1;5A", false},
    {"arrow then Esc", "\x1b[C\x1b", "", true},
    {"F1 then Esc", "\x1bOP", "\x1b", true},
    {"ordinary keys", "q\n", "", false},
};

class KeysTyped : public ::testing::TestWithParam<KeysCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, KeysTyped, ::testing::ValuesIn(keysCases),
                         [](const ::testing::TestParamInfo<KeysCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A lone Esc stops; the sequences other keys send do not, their bytes read at once or apart.
TEST_P(KeysTyped, OnlyALoneEscStops) {
    const KeysCase& c = GetParam();
    EscapeKey key;
    const Clock::time_point start{};
    const auto halfWait = EscapeKey::sequenceWait / 2;
    key.read(c.first.data(), c.first.size(), start);
    key.read(c.second.data(), c.second.size(), start + halfWait);
    EXPECT_EQ(key.typed(start + halfWait + EscapeKey::sequenceWait), c.stops);
}

// An Esc is taken for the key only once the rest of a sequence has had its time to come.
TEST(EscapeKey, AnEscIsTheKeyOnceNothingFollowedWithinTheWait) {
    EscapeKey key;
    const Clock::time_point start{};
    EXPECT_FALSE(key.read("\x1b", 1, start));
    EXPECT_FALSE(key.typed(start + EscapeKey::sequenceWait - std::chrono::milliseconds(1)));
    EXPECT_TRUE(key.typed(start + EscapeKey::sequenceWait));
}

} // namespace

} // namespace escape_key_test
