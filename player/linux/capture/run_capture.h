#pragma once
// The player's capture: the production in data.ky rendered frame by frame off screen into a video
// file or a folder of frames, as the options ask.

#include "player/linux/options/options.h"

#include <ostream>

// Loads the demo (no loading screen), draws every frame at the options' size, rate and
// multisampling without a window, and writes them with the sound track, reporting progress and
// the outcome on messages. Returns 0 once the whole production is written; 1 after a failure or
// a stop by the user (what was captured until then is kept and named in the message).
int runCapture(const PlayerOptions& options, std::ostream& messages);
