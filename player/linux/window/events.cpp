/*
 * Empties SDL's event queue on each call and turns what it finds into quitting, a viewport resize
 * or a key's action. A key is tried as the full-screen toggle first, then as a player key, and
 * goes to extraKeys last. A request to quit only clears goOn, so events queued behind it are still
 * handled before the caller gets false.
 */
#include "player/linux/window/events.h"

#include "player/front_end/player_graphics.h"
#include "player/front_end/player_keys.h"
#include "player/linux/window/full_screen.h"

#include <optional>

namespace {

void toggleFullscreen(SDL_Window* window) {
    if (window == nullptr)
        return;
    // The desktop flag includes the plain full-screen bit, so any bit left by the mask means full
    // screen of either kind.
    const Uint32 fullscreenBits = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool fullscreen = (SDL_GetWindowFlags(window) & fullscreenBits) != 0;
    setWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The keys of both front ends, by SDL's key codes.
std::optional<PlayerKey> playerKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return PlayerKey::Escape;
    case SDLK_SPACE:
        return PlayerKey::Space;
    case SDLK_RIGHT:
        return PlayerKey::Right;
    case SDLK_LEFT:
        return PlayerKey::Left;
    case SDLK_UP:
        return PlayerKey::Up;
    case SDLK_DOWN:
        return PlayerKey::Down;
    case SDLK_PAGEUP:
        return PlayerKey::PageUp;
    case SDLK_PAGEDOWN:
        return PlayerKey::PageDown;
    default:
        return std::nullopt;
    }
}

// Key repeats act like presses; modifiers are not looked at. False for the quit key.
bool onKeyDown(SDL_Keycode key, SDL_Window* window, Player* player, const ExtraKeys& extraKeys) {
    if (key == SDLK_f) {
        toggleFullscreen(window);
        return true;
    }
    const std::optional<PlayerKey> playerKey = playerKeyOf(key);
    if (!playerKey) {
        // Calling an empty std::function would throw, hence the test; the result is dropped, as
        // these keys cannot end the program.
        if (extraKeys && player != nullptr)
            extraKeys(key);
        return true;
    }
    return applyPlayerKey(*playerKey, player);
}

} // namespace

bool pollEvents(SDL_Window* window, Player* player, const ExtraKeys& extraKeys,
                bool* windowChanged) {
    bool goOn = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            goOn = false;
            break;
        case SDL_WINDOWEVENT:
            // Set for window events of every kind and never cleared here: a caller that reuses the
            // flag must reset it.
            if (windowChanged != nullptr)
                *windowChanged = true;
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
                resizeViewport(event.window.data1, event.window.data2);
            break;
        case SDL_KEYDOWN:
            if (!onKeyDown(event.key.keysym.sym, window, player, extraKeys))
                goOn = false;
            break;
        default:
            break;
        }
    }
    return goOn;
}
