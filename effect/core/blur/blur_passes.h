#pragma once
// Kyed::Effect::Util::BlurPasses: the blur engine of the effect nodes. It blurs a 2D texture, or
// one face of a cube map, into the frame buffer bound when it is called, with a separable kernel
// of up to 16 taps on each side: a horizontal pass renders a tile of the source into a square work
// texture of its own, a vertical pass renders the work texture into the target, tile by tile.
// Variants: plain, mixed with the unblurred source by an opacity, focal (sharp around a point),
// one-pass directional, and cube faces. The programs come from the process-wide shader sets of
// blur/blur_shaders.h, chosen by the alpha, cube and focal flags.
//
// A source that lies texel for pixel under the blurred rectangle (its size, filtered linearly,
// edges clamped) is read across by whole texels at their centres with the source sampled nearest
// meanwhile (BlurShaders::texelProgram): the same blur as its linear filtering gives for taps at
// most a pixel apart, with fewer and cheaper reads.
//
// Every GL state a blur changes goes through glStateCache and is restored, matrices included, also
// when a call throws, except the blend function of the output blending (see blur). Main thread
// only, with the context current.

#include "effect/core/blur/blur_kernel.h"

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Util {

class BlurShaders;

namespace BlurDrawing {
struct Mixing;
}

class BlurPasses {
public:
    // Stores the arguments with the size rule of setSize applied; custom blending off, source
    // opacity 0, blend GL_ONE, GL_ONE, GL_FUNC_ADD. No GL work and no shader set yet.
    BlurPasses(BlurWeightFunction weightFunction, std::int32_t size, std::uint32_t format,
               bool alpha, bool cube, bool focal);
    // Releases the shader set, then the work targets.
    ~BlurPasses();
    // A moved-from blur may only be destroyed or assigned to.
    BlurPasses(BlurPasses&& other) noexcept;
    BlurPasses& operator=(BlurPasses&& other) noexcept;
    BlurPasses(const BlurPasses&) = delete;
    BlurPasses& operator=(const BlurPasses&) = delete;

    const BlurWeightFunction& weightFunction() const;
    // The side S of the square work texture.
    std::int32_t size() const;
    // The requested internal format of the work texture.
    std::uint32_t format() const;
    const std::shared_ptr<Ky::Texture>& workTexture() const;
    const std::shared_ptr<Ky::FrameBuffer>& frameBuffer() const;
    // The shader set held, or null.
    BlurShaders* shaders() const;
    bool alpha() const;
    bool cube() const;
    bool focal() const;
    bool customBlend() const;
    float sourceOpacity() const;
    std::uint32_t blendSource() const;
    std::uint32_t blendDestination() const;
    std::uint32_t blendEquation() const;

    // Replaces the weight function unless the new one is empty.
    void setWeightFunction(BlurWeightFunction weightFunction);
    // size = blurWorkSize(n) (floorPowerOfTwo(max(n, 48)), at least 32); existing work targets
    // are made again when it changed.
    void setSize(std::int32_t n);
    // Existing work targets are made again when it changed.
    void setFormat(std::uint32_t format);
    // When a flag changes, a held shader set is exchanged for the one the flags now choose and
    // existing work targets are made again.
    void setAlpha(bool on);
    void setCube(bool on);
    void setFocal(bool on);
    // Existing work targets are made again when it changed.
    void setCustomBlend(bool on);
    // Clamped to [0, 1] (NaN gives 0); not 0 selects the mixed blur.
    void setSourceOpacity(float opacity);
    void setBlendSource(std::uint32_t factor);
    void setBlendDestination(std::uint32_t factor);
    void setBlendEquation(std::uint32_t equation);

    // Holds the shader set the flags choose: cube -> CubeBlurShaders; else focal ->
    // AlphaFocalBlurShaders or NoAlphaFocalBlurShaders; else AlphaBlurShaders or
    // NoAlphaBlurShaders, by alpha. Nothing when that set is held already; otherwise the held set
    // is released and the chosen one acquired (built by its first user: loading, compiling and
    // linking errors propagate). The blur operations select by themselves too.
    void selectShaders();
    // Makes the work texture and frame buffer when either is missing: an S x S 2D texture
    // (nearest filtering, edges clamped, no mipmaps, S clamped to the maximum texture size) of
    // chooseTextureFormat of the format (with alpha, when alpha is set and cube is not) at colour
    // point 0 of a new frame buffer. An incomplete frame buffer is made once more with the colour
    // counterpart of a luminance format, else throws std::runtime_error "fbo: " and its status
    // text.
    void ensureTargets();
    // Drops the work texture and frame buffer.
    void releaseTargets();
    // Drops and makes them again when a frame buffer exists.
    void recreateTargets();

    // Whether `radius` has a kernel size that this call has not answered true for since the
    // shader set held was chosen; the size counts as met from then on. False for a radius that
    // blurs nothing. A software renderer or a driver builds each program's code for the state it
    // is first drawn with (the texel passes hang on the tap interval too, which follows the
    // viewport), so a play that draws a new size first stands still meanwhile: the nodes ask for
    // a prepared frame at the play's size where their animation meets one.
    bool meetsNewKernel(float radius);

    // Blurs the 2D texture `source`, mapped onto `rect` of the bound target (window pixels, the
    // viewport's space), by `radius` taps (at most 16) spaced `interval` pixels apart (a negative
    // interval v: viewport height x (-v / 2) pixels). Turns cube and focal off first. The work
    // covers rect clipped to the scissor box (scissor test on) or to the viewport, and nothing
    // when that is empty. A source opacity above 0 mixes the unblurred source in. A radius of 0
    // or less (or NaN) drops the work targets and copies the source unblurred.
    //
    // Output blending, for the passes that write the target: with alpha, blending on with
    // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA; else with custom blending, the blend function
    // (blendSource, blendDestination), blendEquation and blending on; else the caller's blend
    // state. The enable and the equation are restored after the pass, the function is not. The
    // passes into the work texture draw with blending off.
    void blur(std::uint32_t source, const BlurRect& rect, float radius, float interval);

    // One pass along the direction `interval` (pixels per tap in x and y), without the work
    // texture (which is dropped); copies for a radius of 0 or less.
    void blurDirectional(std::uint32_t source, const BlurRect& rect, float radius,
                         const float interval[2]);

    // Blurs face `face` (GL_TEXTURE_CUBE_MAP_POSITIVE_X ... NEGATIVE_Z) of the cube map `source`
    // into the bound target over the whole viewport, which the caller sets to the face's size (a
    // frame buffer with a face of another cube map bound). Turns focal off and cube on first. No
    // output blending. A radius of 0 or less copies the face; a face outside the six draws
    // nothing then, and samples nothing (zero directions) when blurring.
    void blurCubeFace(std::uint32_t source, std::uint32_t face, float radius, float interval);

    // As blur with the focal shader set: the source stays sharp within half of focusRadius
    // pixels around the window point `focus` and is fully blurred from focusRadius on (a
    // negative focus radius counts as its absolute value). Turns cube off and focal on first.
    void blurFocal(std::uint32_t source, const BlurRect& rect, const float focus[2],
                   float focusRadius, float radius, float interval);

private:
    struct Record;

    // The 2D blur with the given mixing, or the copy for a radius of 0 or less.
    void blurTwoPasses(std::uint32_t source, const BlurRect& rect, float radius, float interval,
                       const BlurDrawing::Mixing& mixing);

    std::unique_ptr<Record> record_;
};

// The variance lights' choice of weights: kind 1 boxWeight, any other kind gaussianWeight.
void setBlurWeights(BlurPasses& blur, std::int32_t kind);

} // namespace Kyed::Effect::Util
