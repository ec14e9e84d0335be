/*
 * The helper's frame starts as a copy of the player's and only its size can be replaced, so both
 * have the same sample count.
 */
#include "player/linux/window/window_frame.h"

WindowFrame playerWindowFrame(const PlayerOptions& options) {
    // Each side defaults on its own: width 800 with height 0 keeps 800.
    return {static_cast<std::int32_t>(options.width != 0 ? options.width : defaultWindowWidth),
            static_cast<std::int32_t>(options.height != 0 ? options.height : defaultWindowHeight),
            options.samples};
}

WindowFrame helperWindowFrame(const PlayerOptions& options, std::optional<DesktopSize> desktop) {
    WindowFrame frame = playerWindowFrame(options);
    if (options.mode == DisplayMode::FullscreenDesktop && desktop) {
        frame.width = desktop->width;
        frame.height = desktop->height;
    }
    return frame;
}
