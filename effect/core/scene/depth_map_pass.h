#pragma once
// DepthMapPass: the GL and scene state under which a shadow-casting light draws its scene into its
// depth map, set up for the life of the object and put back, in the reverse order, when it ends,
// also when the drawing in between throws. While it lives:
//
//   GL_FRAMEBUFFER_SRGB off; the map's frame buffer bound; the viewport the whole map; the scissor
//   test on (keepBorder) or off, the whole map pushed on the scissor stack; GL_PROJECTION loaded
//   with the light's projection and GL_MODELVIEW with its view (the scene state's projection and
//   model-view hold the same, the matrix mode ends at GL_MODELVIEW); the polygon offset factor the
//   light's, polygon-offset fill on; colour writes off unless keepColour; front faces
//   counter-clockwise (GL's default, whatever the scene around chose); the scene state's mode 4
//   (the depth pass).
//
// The map is cleared once to the clear depth, with depth writes on for the clear alone (a scene
// that switched them off still gets a clean map); with keepBorder a scissor box one texel inside
// the map is pushed after the clear, so that the outermost ring keeps the clear depth. Depth test
// and depth writes for the drawing stay as the scene's nodes set them.
//
// Every GL change goes through glStateCache. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/map_pass_scopes.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect {

struct DepthMapPassSettings {
    std::uint32_t frameBuffer; // GL name of the map's frame buffer
    std::int32_t width;        // the map's size
    std::int32_t height;
    float polygonOffsetFactor;
    bool keepBorder; // scissor on, the outermost texel ring kept at the clear depth
    bool keepColour; // colour writes left as they are
};

// A new map's content: the depth of the frame buffer's attachment cleared to 1 (the far plane),
// with depth writes on and the scissor test off for the clear; the frame-buffer binding, the
// masks, the scissor test and GL's clear depth are put back.
void clearDepthMap(std::uint32_t frameBuffer);

class DepthMapPass {
public:
    DepthMapPass(SceneState& state, const DepthMapPassSettings& settings, const Matrix4& projection,
                 const Matrix4& view);
    DepthMapPass(const DepthMapPass&) = delete;
    DepthMapPass& operator=(const DepthMapPass&) = delete;

private:
    // A box pushed on the scissor stack (replacing the top), popped at the end; none when off.
    class ScissorBox {
    public:
        ScissorBox(const GlStateCache::Box& box, bool on);
        ~ScissorBox();

    private:
        bool pushed_;
    };

    class PolygonOffsetFactor {
    public:
        explicit PolygonOffsetFactor(float factor);
        ~PolygonOffsetFactor();

    private:
        float saved_;
    };

    // Colour writes off, unless kept.
    class ColourWrites {
    public:
        explicit ColourWrites(bool keep);
        ~ColourWrites();

    private:
        std::uint8_t saved_;
    };

    // Clears the depth buffer, with depth writes on for the clear alone.
    class DepthClear {
    public:
        DepthClear();
    };

    // Members are made in the order of the set-up and end in the reverse order.
    Util::ScopedCapability srgb_;
    Util::ScopedFramebuffer frameBuffer_;
    Util::ScopedViewport viewport_;
    Util::ScopedCapability scissorTest_;
    ScissorBox wholeMap_;
    ScopedSceneMatrix projection_;
    ScopedSceneMatrix modelview_;
    PolygonOffsetFactor offsetFactor_;
    Util::ScopedCapability offsetFill_;
    ColourWrites colourWrites_;
    ScopedFrontFace frontFace_;
    ScopedSceneMode mode_;
    DepthClear clear_;
    ScissorBox inside_;
};

} // namespace Kyed::Effect
