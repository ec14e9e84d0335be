#pragma once
// The passes of Kyed::Effect::Util::BlurPasses, given what they need of the blur: the copies, the
// tiled two-pass blur of 2D textures and cube faces and the one-pass directional blur. Each
// restores what it changes, apart from the blend function of the output blending; none checks the
// region again or makes targets.

#include "effect/core/blur/blur_kernel.h"

#include <cstdint>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Util {

class BlurShaders;

namespace BlurDrawing {

// What the passes need of a blur; the work texture and frame buffer may be null for the passes
// that do not use them.
struct Setup {
    BlurShaders& shaders;
    const Ky::Texture* workTexture;
    const Ky::FrameBuffer* frameBuffer;
    std::int32_t size;
    std::uint32_t format;
    bool alpha;
    bool customBlend;
    std::uint32_t blendSource;
    std::uint32_t blendDestination;
    std::uint32_t blendEquation;
};

// How the vertical pass of the 2D blur mixes the unblurred source in.
struct Mixing {
    enum class Kind { None, Opacity, Focus };
    Kind kind = Kind::None;
    float opacity = 0;
    float focus[2] = {};
    float focusRadiusSquared = 0;
};

// rect clipped to the cached scissor box when the scissor test is on, else to the viewport.
BlurRect drawingRegion(const BlurRect& rect);

// Uploads the taps + 1 weights as "coefficients" of the pass program and the second program for
// the kernel's taps (each made current for it; the current program comes back).
void uploadWeights(BlurShaders& shaders, const BlurKernel& kernel);

// The source over rect through the copy program, with output blending.
void copy(const Setup& setup, std::uint32_t source, const BlurRect& rect);

// The tiled two-pass blur of the source mapped onto rect, drawing the region (not empty, within
// rect); interval in pixels. Where the source lies texel for pixel under rect, filtered linearly
// with edges clamped, and the interval is at most 1, the horizontal passes read the whole texels
// of texelKernel through the set's texel program, the source sampled nearest meanwhile and
// filtered linearly again afterwards.
void blur2d(const Setup& setup, std::uint32_t source, const BlurRect& rect, const BlurRect& region,
            const BlurKernel& kernel, float interval, const Mixing& mixing);

// One pass over the region along interval (pixels in x and y), with output blending.
void directional(const Setup& setup, std::uint32_t source, const BlurRect& rect,
                 const BlurRect& region, const BlurKernel& kernel, const float interval[2]);

// The face of the cube map over the viewport through the cube copy program; nothing for a face
// outside the six.
void copyCubeFace(const Setup& setup, std::uint32_t source, std::uint32_t face);

// The tiled two-pass blur of the face over the viewport; interval in pixels.
void blurCubeFace(const Setup& setup, std::uint32_t source, std::uint32_t face,
                  const BlurKernel& kernel, float interval);

} // namespace BlurDrawing

} // namespace Kyed::Effect::Util
