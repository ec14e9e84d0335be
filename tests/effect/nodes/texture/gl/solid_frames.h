#pragma once
// A test animation of solid frames: frame i is a texture of one colour (from a table, repeated),
// made or refilled when asked for, and every request is counted. Frames listed as failing are not
// had: the texture handed in comes back.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/video/animation.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace SequenceTest {

using Colour = std::array<std::uint8_t, 4>;

class SolidFrames : public Ky::Animation {
public:
    SolidFrames(std::int32_t count, std::vector<Colour> colours, std::int32_t width = 4,
                std::int32_t height = 4)
        : count_(count), colours_(std::move(colours)), width_(width), height_(height) {}

    void prepare() override {}
    void release() override {}
    std::int32_t frameCount() const override { return count_; }
    std::shared_ptr<Ky::Texture> frame(std::int32_t index, const Ky::TextureParams& params,
                                       std::shared_ptr<Ky::Texture> previous) override {
        requests.push_back(index);
        lastParams = params;
        if (failing.count(index) != 0)
            return previous;
        if (!previous || previous->width() != width_ || previous->height() != height_)
            previous = Ky::Texture::create2d(GL_RGBA8, width_, height_, params, false);
        const Colour& c = colours_[std::size_t(index) % colours_.size()];
        std::vector<Colour> texels(std::size_t(width_) * std::size_t(height_), c);
        const std::uint32_t saved = glStateCache.textureBindingAtUnit(
            glStateCache.activeTexture, GlStateCache::TextureTarget::Texture2d);
        glStateCache.bindTexture2d(previous->id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE,
                        texels.data());
        glStateCache.bindTexture2d(saved);
        return previous;
    }

    std::vector<std::int32_t> requests;
    std::set<std::int32_t> failing;
    Ky::TextureParams lastParams = Ky::TextureParams::defaults;

private:
    std::int32_t count_;
    std::vector<Colour> colours_;
    std::int32_t width_;
    std::int32_t height_;
};

} // namespace SequenceTest
