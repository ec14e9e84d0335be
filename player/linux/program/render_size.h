#pragma once

#include "player/linux/options/options.h"

class Player;

// Frames are drawn off-screen at the options' size only in desktop-sized full screen.
void applyRenderSize(Player& player, const PlayerOptions& options);
