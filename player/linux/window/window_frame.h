#pragma once
// The frame buffers the player's window and its helper's hidden window are made with. The helper
// prepares the drawing code for the player's frame buffer (SdlSession::openHiddenWindow): its
// window must have the size and the multisampling that the player's has once the display mode is
// on, or it would build the code of targets and program variants the play never meets.

#include "player/linux/options/options.h"

#include <cstdint>
#include <optional>

struct WindowFrame {
    std::int32_t width;
    std::int32_t height;
    std::int32_t samples; // per pixel; 0 for no multisampling
    bool operator==(const WindowFrame& other) const {
        return width == other.width && height == other.height && samples == other.samples;
    }
};

struct DesktopSize {
    std::int32_t width;
    std::int32_t height;
};

// The player's window as the options ask for it: their size (the default when none is given) and
// their samples.
WindowFrame playerWindowFrame(const PlayerOptions& options);

// The helper's hidden window: the player's frame buffer once the options' display mode is on. Full
// screen on the desktop keeps the desktop's video mode, so the frame buffer is the desktop's size
// (the window's when the desktop's cannot be told); a window, or full screen at the window's video
// mode, keeps the window's size.
WindowFrame helperWindowFrame(const PlayerOptions& options, std::optional<DesktopSize> desktop);
