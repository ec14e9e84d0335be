/*
 * Hands the options' width and height to the player in desktop full screen, unless either of them
 * is 0.
 */
#include "player/linux/program/render_size.h"

#include "player/player.h"

void applyRenderSize(Player& player, const PlayerOptions& options) {
    if (options.mode == DisplayMode::FullscreenDesktop && options.width != 0 && options.height != 0)
        player.setRenderSize(static_cast<std::int32_t>(options.width),
                             static_cast<std::int32_t>(options.height));
}
