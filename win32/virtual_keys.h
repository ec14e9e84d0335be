#pragma once
// The player's keys by their Windows virtual-key codes.

#include "player/front_end/player_keys.h"

#include <optional>

// The key of a WM_KEYDOWN's virtual-key code; nothing for keys the player does not answer (they go
// to the default window procedure).
std::optional<PlayerKey> playerKeyOfVirtualKey(int virtualKey);
