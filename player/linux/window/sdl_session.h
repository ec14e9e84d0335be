#pragma once
// The SDL side of the player: audio and video, the window and its OpenGL context, the display
// mode, and the ordered teardown of whatever of it exists.

#include "player/linux/options/options.h"
#include "player/linux/window/full_screen.h"

#include <SDL.h>

// Owns what SDL and the graphics layer started for the player. Each start step throws
// StartupFailure with the user's message; the destructor runs the shutdown steps for what exists,
// so a failed start leaves exactly its own cleanup behind.
class SdlSession {
public:
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession();

    // The audio subsystem, with output device 0 selected.
    void startAudio();
    // SDL video, the window ("demo", centred) and its current OpenGL 2.1 context with vsync and
    // no cursor. A window that cannot be made with multisampling is tried once more without.
    void openWindow(const PlayerOptions& options);
    // For a capture: SDL video on its off-screen driver whatever display there is, and a current
    // OpenGL 2.1 context on a hidden window that is never shown; the frames are drawn into frame
    // buffers of their own.
    void openOffScreenContext();
    // SDL video on its usual driver and a current OpenGL 2.1 context with no vsync on a hidden
    // window ("demo preparation") that is never shown, its frame buffer as openWindow's for the
    // options would be: of the window's size (the desktop's in desktop-sized full screen) and
    // multisampled alike.
    void openHiddenWindow(const PlayerOptions& options);
    // initPlayer.
    void startGraphics();
    // The display mode of the options: a window, desktop-sized full screen or a video mode change.
    void applyDisplayMode(const PlayerOptions& options);

    // The player's window and its OpenGL context; null while absent.
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }
    // Swaps the window's buffers.
    void presentFrame() const;

private:
    // The window's OpenGL context, made current.
    void makeCurrentContext();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    WindowedPlace windowedPlace_;
    bool audioStarted_ = false;
    bool videoStarted_ = false;
    bool graphicsStarted_ = false;
};
