#pragma once
// "--join FILE PART...": the parts of a split render joined into FILE (player/capture/capture_join.h).

#include "player/linux/options/options.h"

#include <ostream>

// Joins the options' parts into their file, telling messages what it did or why it refused.
// Answers the exit status: 0 once the file is complete at its name, 1 otherwise.
int runJoin(const PlayerOptions& options, std::ostream& messages);
