#pragma once
// The colour write mask saved in the form of GlStateCache::writeMasks and set again through
// glStateCache. Main thread only.

#include "gfx/state/gl_state_cache.h"

#include <cstdint>

// The cached colour mask from the four colour bits of a writeMasks value (its depth bit is
// ignored).
inline void setColorMaskBits(std::uint8_t masks) {
    glStateCache.setColorMask((masks & GlStateCache::redWriteBit) != 0,
                              (masks & GlStateCache::greenWriteBit) != 0,
                              (masks & GlStateCache::blueWriteBit) != 0,
                              (masks & GlStateCache::alphaWriteBit) != 0);
}

// The cached colour mask found when made, set again when it goes.
class ColorMaskGuard {
public:
    ColorMaskGuard() : saved_(glStateCache.writeMasks) {}
    ~ColorMaskGuard() { setColorMaskBits(saved_); }
    ColorMaskGuard(const ColorMaskGuard&) = delete;
    ColorMaskGuard& operator=(const ColorMaskGuard&) = delete;

private:
    std::uint8_t saved_;
};
