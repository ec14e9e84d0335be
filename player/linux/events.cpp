/*
 * Empties SDL's event queue and turns the events into actions on the window and the player.
 * pollEvents passes key presses to onKeyDown and new sizes to onWindowResized, and a false from
 * onKeyDown becomes its own answer.
 */
#include "player/linux/events.h"

#include "gfx/gl_state_cache.h"
#include "player/linux/keyboard_seeks.h"
#include "player/linux/player_graphics.h"
#include "player/player.h"

namespace {

void toggleFullscreen(SDL_Window* window) {
    if (window == nullptr)
        return;
    const Uint32 fullscreenBits = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Either kind of full screen counts: SDL's desktop flag contains the plain full-screen bit, so
    // a test for any of the bits covers both.
    const bool fullscreen = (SDL_GetWindowFlags(window) & fullscreenBits) != 0;
    // Going back to full screen always uses the desktop kind, so a window that began in a switched
    // video mode does not return to that mode.
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Key repeats act like presses; modifiers are not looked at. False for the quit key.
bool onKeyDown(SDL_Keycode key, SDL_Window* window, Player* player) {
    using namespace KeyboardSeeks;
    switch (key) {
    case SDLK_ESCAPE:
        return false;
    case SDLK_f:
        toggleFullscreen(window);
        return true;
    default:
        break;
    }
    // Esc and f are handled before this test because they must work while the demo loads, when
    // there is no player.
    if (player == nullptr)
        return true;
    switch (key) {
    case SDLK_SPACE:
        if (player->isPlaying())
            player->pause();
        else
            player->play();
        break;
    case SDLK_RIGHT:
        player->seekRelative(arrowStepMs);
        break;
    case SDLK_LEFT:
        player->seekRelative(-arrowStepMs);
        break;
    case SDLK_UP:
        player->seekRelative(upDownStepMs);
        break;
    case SDLK_DOWN:
        player->seekRelative(-upDownStepMs);
        break;
    case SDLK_PAGEUP:
        player->seekRelative(pageStepMs);
        break;
    case SDLK_PAGEDOWN:
        player->seekRelative(-pageStepMs);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

void onWindowResized(int width, int height) {
    glStateCache.setViewport(0, 0, width, height);
    clearColorBuffers();
}

bool pollEvents(SDL_Window* window, Player* player) {
    bool goOn = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // The loop goes on after a quit, so the rest of the queue is still handled; nothing
            // sets goOn back to true.
            goOn = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
                onWindowResized(event.window.data1, event.window.data2);
            break;
        case SDL_KEYDOWN:
            if (!onKeyDown(event.key.keysym.sym, window, player))
                goOn = false;
            break;
        default:
            break;
        }
    }
    return goOn;
}
