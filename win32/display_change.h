#pragma once
// What the user is told when the display refuses the chosen full-screen mode.

#include <optional>
#include <string>

// The message for a result of ChangeDisplaySettingsA: nothing for success, a text naming the
// result ("ChangeDisplaySettings: The graphics mode is not supported.") for the known failures,
// "Invalid video mode" for any other value.
std::optional<std::string> displayChangeFailure(long result);
