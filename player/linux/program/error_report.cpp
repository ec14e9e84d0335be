#include "player/linux/program/error_report.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

namespace {

bool hasDisplayVariable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Shows the box when SDL's video subsystem runs or can be started for it (reports are also made
// before the player starts SDL and after it has shut SDL down). False when no box was shown.
bool showMessageBox(const std::string& text) {
    if (!hasDisplayVariable())
        return false;
    const bool startedHere = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (startedHere && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        return false;
    const bool shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr) >= 0;
    if (startedHere)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

} // namespace

void reportError(const std::string& text) {
    if (!showMessageBox(text))
        std::cerr << text << '\n' << std::flush;
}
