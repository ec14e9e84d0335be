/*
 * Checks the keyboard control of the player in two layers: the signed step in milliseconds that a
 * key stands for, then the effect of applying keys to a real player. The return value is false for
 * Escape alone among the keys tried, with or without a player.
 */
#include "player/front_end/player_keys.h"

#include "player/player.h"
#include "player/project/project.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace player_keys_test {

namespace {

TEST(PlayerKeys, SeekSteps) {
    const std::pair<PlayerKey, std::int64_t> cases[] = {
        {PlayerKey::Right, 2000},  {PlayerKey::Left, -2000},   {PlayerKey::Up, 10000},
        {PlayerKey::Down, -10000}, {PlayerKey::PageUp, 30000}, {PlayerKey::PageDown, -30000},
        {PlayerKey::Escape, 0},    {PlayerKey::Space, 0},
    };
    for (const auto& [key, step] : cases)
        EXPECT_EQ(seekStepOf(key), step) << static_cast<int>(key);
}

TEST(PlayerKeys, ActOnThePlayer) {
    Kyed::Project project;
    project.setLength(100000);
    project.setCurrentTime(50000);
    // The clock stays at 0, so playing does not move the project's time and the seeks below start
    // from exactly 50000.
    std::uint64_t now = 0;
    Player player(project, nullptr, [&now] { return now; });

    EXPECT_FALSE(applyPlayerKey(PlayerKey::Escape, &player));
    EXPECT_FALSE(applyPlayerKey(PlayerKey::Escape, nullptr)) << "Esc quits also while loading";
    EXPECT_TRUE(applyPlayerKey(PlayerKey::Space, nullptr));
    EXPECT_TRUE(applyPlayerKey(PlayerKey::PageUp, nullptr));

    EXPECT_TRUE(applyPlayerKey(PlayerKey::Space, &player));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(applyPlayerKey(PlayerKey::Space, &player));
    EXPECT_FALSE(player.isPlaying());

    // Each seek starts where the last one ended, so the order matters. At 90000 a PageUp would
    // reach 120000, past the length of 100000, and leaves the time alone; at 20000 a PageDown
    // would reach -10000 and stops at 0.
    const std::pair<PlayerKey, std::uint64_t> seeks[] = {
        {PlayerKey::PageUp, 80000}, {PlayerKey::Up, 90000},       {PlayerKey::PageUp, 90000},
        {PlayerKey::Right, 92000},  {PlayerKey::Left, 90000},     {PlayerKey::PageDown, 60000},
        {PlayerKey::Down, 50000},   {PlayerKey::PageDown, 20000}, {PlayerKey::PageDown, 0},
    };
    for (const auto& [key, time] : seeks) {
        EXPECT_TRUE(applyPlayerKey(key, &player));
        EXPECT_EQ(project.currentTimeMs(), time) << static_cast<int>(key);
    }
}

} // namespace

} // namespace player_keys_test
