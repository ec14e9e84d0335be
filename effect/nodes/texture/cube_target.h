#pragma once
// The off-screen cube-map target of the environment-map nodes: a cube texture whose six faces
// drawing reaches through a frame buffer each, directly or through one multisampled colour buffer
// that all faces share and that is resolved into each face after it was drawn, with one depth
// (and, packed with it, stencil) buffer serving every face. The target never clears itself: what
// is drawn into a face decides its content.
//
// A target is either complete or empty: a creation that fails leaves nothing behind. Main thread
// only.

#include "effect/core/util/target_pass.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

// The faces of a cube map, bit i standing for GL_TEXTURE_CUBE_MAP_POSITIVE_X + i.
constexpr std::uint32_t cubeFaceCount = 6;
constexpr std::uint8_t allCubeFaces = 0x3F;

// What a cube target is made of.
struct CubeTargetSettings {
    // The format asked for; the texture gets Util::chooseTextureFormat of it.
    std::uint32_t format = 0;
    std::int32_t side = 0;
    // The sample count asked for (Util::sampleCount already applied); 0 for none.
    std::int32_t samples = 0;
    std::uint32_t minFilter = 0;
    std::uint32_t magFilter = 0;
    float anisotropy = 1;
};

class CubeRenderTarget {
public:
    // Drops the old target, then makes one after the settings:
    // 1. the cube texture: Ky::Texture::createCube of the chosen format and the side, with the
    //    settings' filters and anisotropy, S and T clamped to the edge (the rest of
    //    Ky::TextureParams::defaults) and room for mipmaps;
    // 2. the multisampled colour buffer with the most samples up to the settings' count that the
    //    driver grants exactly (Util::multisampledRenderBuffer), if any;
    // 3. one depth buffer of that sample count: GL_DEPTH_STENCIL with
    //    GL_EXT_packed_depth_stencil, else GL_DEPTH_COMPONENT;
    // 4. a frame buffer per face with the face at colour point 0, and without multisampling the
    //    depth buffer at the depth point (and the stencil point when packed);
    // 5. with multisampling, the frame buffer drawn into: the colour buffer and the depth buffer.
    // When a frame buffer is not complete, a luminance format is tried once more as its colour
    // counterpart; then std::runtime_error "envmap: " and the status text, and nothing of the
    // attempts is kept. The caller's frame-buffer binding comes back in every case.
    void create(const CubeTargetSettings& settings);
    // Drops the frame buffers, the buffers and the texture.
    void release();

    // Complete and ready for rendering.
    bool usable() const { return usable_; }
    // Inside render.
    bool rendering() const { return rendering_; }
    const CubeTargetSettings& settings() const { return settings_; }
    // The sample count of the shared colour buffer; 0 without multisampling.
    std::int32_t samples() const { return samples_; }

    // The cube texture; empty while the target is not usable.
    std::shared_ptr<Ky::Texture> texture() const;
    // The frame buffer of face i and the multisampled one (empty without multisampling).
    const std::shared_ptr<Ky::FrameBuffer>& faceFrameBuffer(std::uint32_t face) const {
        return faces_[face];
    }
    const std::shared_ptr<Ky::FrameBuffer>& multisampledFrameBuffer() const {
        return multisampled_;
    }

    // For each face whose bit is set, in face order: the face's frame buffer (or the multisampled
    // one) bound over the whole side (TargetOutput, TargetViewport), drawFace(face), then the
    // multisampled colour resolved into the face. After the faces, the mipmaps that the
    // minification filter samples are refreshed. Nothing at all (no GL call) when no face is set,
    // while the target is not usable or while it is already rendering (a cycle of nodes asking
    // each other). An exception of drawFace passes after the state has come back.
    template <class DrawFace> void render(std::uint8_t faces, DrawFace&& drawFace) {
        if (!usable_ || rendering_ || (faces & allCubeFaces) == 0)
            return;
        TargetRendering pass(rendering_, drawnFrameBuffer(0), cubeFormat());
        for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
            if ((faces & (1u << face)) == 0)
                continue;
            bindFace(face);
            {
                TargetViewport area(settings_.side, settings_.side);
                drawFace(face);
            }
            resolveFace(face);
        }
        finishRender();
    }

private:
    // One attempt with the requested format; the status of the first frame buffer that is not
    // complete, else the complete status.
    std::uint32_t attempt(std::uint32_t requested);
    std::uint32_t drawnFrameBuffer(std::uint32_t face) const;
    std::uint32_t cubeFormat() const;
    void bindFace(std::uint32_t face);
    void resolveFace(std::uint32_t face);
    void finishRender();

    CubeTargetSettings settings_;
    std::shared_ptr<Ky::Texture> cube_;
    std::array<std::shared_ptr<Ky::FrameBuffer>, cubeFaceCount> faces_;
    std::shared_ptr<Ky::FrameBuffer> multisampled_;
    std::int32_t samples_ = 0;
    bool usable_ = false;
    bool rendering_ = false;
};

} // namespace Kyed::Effect
