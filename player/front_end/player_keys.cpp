/*
 * Gives the shared keys their effect: a seek key becomes a signed step in milliseconds, Space
 * toggles between playing and paused, and Escape leaves the player alone and answers false.
 */
#include "player/front_end/player_keys.h"

#include "player/player.h"

std::int64_t seekStepOf(PlayerKey key) {
    using namespace KeyboardSeeks;
    switch (key) {
    case PlayerKey::Right:
        return arrowStepMs;
    case PlayerKey::Left:
        return -arrowStepMs;
    case PlayerKey::Up:
        return upDownStepMs;
    case PlayerKey::Down:
        return -upDownStepMs;
    case PlayerKey::PageUp:
        return pageStepMs;
    case PlayerKey::PageDown:
        return -pageStepMs;
    case PlayerKey::Escape:
    case PlayerKey::Space:
        break;
    }
    return 0;
}

bool applyPlayerKey(PlayerKey key, Player* player) {
    // Tested before the null check, so that Escape also ends the program during loading.
    if (key == PlayerKey::Escape)
        return false;
    if (player == nullptr)
        return true;
    if (key == PlayerKey::Space) {
        if (player->isPlaying())
            player->pause();
        else
            player->play();
    } else {
        // Only seek keys get here, so the step is not 0; Left, for example, passes -2000.
        player->seekRelative(seekStepOf(key));
    }
    return true;
}
