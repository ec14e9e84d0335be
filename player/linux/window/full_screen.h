#pragma once
// Full screen on and off, with or without a window manager. SDL asks the window manager for full
// screen (_NET_WM_STATE_FULLSCREEN) and takes the display's size at once; on an X display where no
// window manager runs, nobody carries the request out: the window would stay where it was, at its
// old size, showing a corner of a picture drawn at the display's size. There the window is placed
// by hand: over its whole display in full screen, and back at its own place and size out of it.

#include <SDL.h>

// Where a window goes back to out of full screen where no window manager keeps it: its place and
// size before it went full screen. Kept by the window's owner for as long as the window lives.
struct WindowedPlace {
    SDL_Rect box{};
    bool known = false;
};

// Lets setWindowFullscreen keep window's place out of full screen in place.
void keepWindowedPlace(SDL_Window* window, WindowedPlace& place);

// SDL_SetWindowFullscreen with flags (0, SDL_WINDOW_FULLSCREEN or SDL_WINDOW_FULLSCREEN_DESKTOP),
// carried out by hand on an X display without a window manager.
void setWindowFullscreen(SDL_Window* window, Uint32 flags);
