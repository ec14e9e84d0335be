#pragma once
// The keys both front ends answer alike, and how far the seek keys move the demo. The key handling
// and the help text both read the steps, so the help always states the steps the keys really take.
// Each front end maps its own key codes onto PlayerKey.

#include <cstdint>

class Player;

namespace KeyboardSeeks {

constexpr std::int64_t arrowStepMs = 2000;   // left and right
constexpr std::int64_t upDownStepMs = 10000; // up and down
constexpr std::int64_t pageStepMs = 30000;   // page up and page down

} // namespace KeyboardSeeks

enum class PlayerKey {
    Escape,   // quits
    Space,    // pauses or resumes
    Right,    // seeks 2 s forward
    Left,     // seeks 2 s back
    Up,       // seeks 10 s forward
    Down,     // seeks 10 s back
    PageUp,   // seeks 30 s forward
    PageDown, // seeks 30 s back
};

// The seek of a key in ms (negative going back); 0 for the keys that do not seek.
std::int64_t seekStepOf(PlayerKey key);

// Acts on player for key. False for Escape: the front end ends. The other keys act only on a
// player (none during loading, while player is null).
bool applyPlayerKey(PlayerKey key, Player* player);
