/*
 * Runs the blurs: it keeps the settings, the shader set in use and the work texture with its frame
 * buffer, and hands them to BlurDrawing for the actual drawing. Shader set and targets are made on
 * demand, when a blur first needs them, and setters rebuild only targets that already exist. A
 * two-pass blur goes through mode, region, shaders, targets, kernel, weight upload and drawing in
 * that order; the directional blur drops the targets, as it needs none. A radius that blurs
 * nothing becomes a plain copy.
 */
#include "effect/core/blur/blur_passes.h"

#include "effect/core/blur/blur_drawing.h"
#include "effect/core/blur/blur_shaders.h"
#include "effect/core/util/target_size.h"
#include "effect/core/util/texture_format_choice.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace Kyed::Effect::Util {

// The constructor fills the members down to focal by position, so their order must match its
// braces.
struct BlurPasses::Record {
    BlurWeightFunction weightFunction;
    std::int32_t size;
    std::uint32_t format;
    std::shared_ptr<Ky::Texture> workTexture;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer;
    BlurShaders* shaders = nullptr;
    bool alpha;
    bool cube;
    bool focal;
    bool customBlend = false;
    float sourceOpacity = 0;
    std::uint32_t blendSource = GL_ONE;
    std::uint32_t blendDestination = GL_ONE;
    std::uint32_t blendEquation = GL_FUNC_ADD;
    // A bit for each kernel size (bit k: k taps) that meetsNewKernel met with the shader set held.
    std::uint32_t metKernels = 0;

    // Needs a shader set, so selectShaders comes first. The result holds raw pointers and the
    // current size, so it must be taken after ensureTargets and not kept across a rebuild.
    BlurDrawing::Setup setup() const {
        return {*shaders,    workTexture.get(), frameBuffer.get(), size,         format, alpha,
                customBlend, blendSource,       blendDestination,  blendEquation};
    }
};

namespace {

// The cube set wins over the other two flags; alpha and focal matter for 2D only.
BlurShaders& chosenShaders(bool alpha, bool cube, bool focal) {
    if (cube)
        return CubeBlurShaders::instance();
    if (focal) {
        if (alpha)
            return AlphaFocalBlurShaders::instance();
        return NoAlphaFocalBlurShaders::instance();
    }
    if (alpha)
        return AlphaBlurShaders::instance();
    return NoAlphaBlurShaders::instance();
}

// The work texture of the format at colour point 0 of a new frame buffer, or the status of the
// frame buffer when it is incomplete.
std::uint32_t makeTargets(std::uint32_t format, std::int32_t side,
                          std::shared_ptr<Ky::Texture>& texture,
                          std::shared_ptr<Ky::FrameBuffer>& frameBuffer) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    texture = Ky::Texture::create2d(format, side, side, params, false);
    frameBuffer = Ky::FrameBuffer::create();
    // 0 is not GL_FRAMEBUFFER_COMPLETE_EXT, so ensureTargets treats a missing frame buffer like an
    // incomplete one.
    if (!frameBuffer)
        return 0;
    frameBuffer->attachColorTexture(0, texture, 0, 0);
    return frameBuffer->status();
}

} // namespace

BlurPasses::BlurPasses(BlurWeightFunction weightFunction, std::int32_t size, std::uint32_t format,
                       bool alpha, bool cube, bool focal)
    : record_(new Record{std::move(weightFunction),
                         blurWorkSize(size),
                         format,
                         {},
                         {},
                         nullptr,
                         alpha,
                         cube,
                         focal}) {}

// The record is null once it has been moved away. Otherwise the release here pairs with the
// acquire in selectShaders, and the frame buffer goes before the texture attached to it.
BlurPasses::~BlurPasses() {
    if (!record_)
        return;
    if (record_->shaders)
        record_->shaders->release();
    record_->frameBuffer.reset();
    record_->workTexture.reset();
}

BlurPasses::BlurPasses(BlurPasses&& other) noexcept = default;

BlurPasses& BlurPasses::operator=(BlurPasses&& other) noexcept {
    if (this != &other) {
        // The temporary takes over the present record, and its destructor gives back the shader
        // set and targets at the end of this block.
        BlurPasses old(std::move(*this));
        record_ = std::move(other.record_);
    }
    return *this;
}

const BlurWeightFunction& BlurPasses::weightFunction() const {
    return record_->weightFunction;
}
std::int32_t BlurPasses::size() const {
    return record_->size;
}
std::uint32_t BlurPasses::format() const {
    return record_->format;
}
const std::shared_ptr<Ky::Texture>& BlurPasses::workTexture() const {
    return record_->workTexture;
}
const std::shared_ptr<Ky::FrameBuffer>& BlurPasses::frameBuffer() const {
    return record_->frameBuffer;
}
BlurShaders* BlurPasses::shaders() const {
    return record_->shaders;
}
bool BlurPasses::alpha() const {
    return record_->alpha;
}
bool BlurPasses::cube() const {
    return record_->cube;
}
bool BlurPasses::focal() const {
    return record_->focal;
}
bool BlurPasses::customBlend() const {
    return record_->customBlend;
}
float BlurPasses::sourceOpacity() const {
    return record_->sourceOpacity;
}
std::uint32_t BlurPasses::blendSource() const {
    return record_->blendSource;
}
std::uint32_t BlurPasses::blendDestination() const {
    return record_->blendDestination;
}
std::uint32_t BlurPasses::blendEquation() const {
    return record_->blendEquation;
}

// An empty function is ignored and the former one stays. The kernel is built anew for each blur,
// so a change shows in the next one.
void BlurPasses::setWeightFunction(BlurWeightFunction weightFunction) {
    if (weightFunction)
        record_->weightFunction = std::move(weightFunction);
}

void BlurPasses::setSize(std::int32_t n) {
    const std::int32_t size = blurWorkSize(n);
    if (size == record_->size)
        return;
    record_->size = size;
    recreateTargets();
}

void BlurPasses::setFormat(std::uint32_t format) {
    if (format == record_->format)
        return;
    record_->format = format;
    recreateTargets();
}

// A held shader set is exchanged at once; without one, the choice waits for the first pass. The
// targets follow because alpha takes part in choosing their format.
void BlurPasses::setAlpha(bool on) {
    if (on == record_->alpha)
        return;
    record_->alpha = on;
    if (record_->shaders)
        selectShaders();
    recreateTargets();
}

void BlurPasses::setCube(bool on) {
    if (on == record_->cube)
        return;
    record_->cube = on;
    if (record_->shaders)
        selectShaders();
    recreateTargets();
}

void BlurPasses::setFocal(bool on) {
    if (on == record_->focal)
        return;
    record_->focal = on;
    if (record_->shaders)
        selectShaders();
    recreateTargets();
}

void BlurPasses::setCustomBlend(bool on) {
    if (on == record_->customBlend)
        return;
    record_->customBlend = on;
    recreateTargets();
}

void BlurPasses::setSourceOpacity(float opacity) {
    // Clamps to [0, 1], with NaN giving 0, which blur reads as no mixing.
    record_->sourceOpacity = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
}

void BlurPasses::setBlendSource(std::uint32_t factor) {
    record_->blendSource = factor;
}

void BlurPasses::setBlendDestination(std::uint32_t factor) {
    record_->blendDestination = factor;
}

void BlurPasses::setBlendEquation(std::uint32_t equation) {
    record_->blendEquation = equation;
}

void BlurPasses::selectShaders() {
    BlurShaders& chosen = chosenShaders(record_->alpha, record_->cube, record_->focal);
    if (record_->shaders == &chosen)
        return;
    if (record_->shaders) {
        record_->shaders->release();
        record_->shaders = nullptr;
    }
    // The pointer is null while no set is held and is stored only after acquire returns, so a
    // throwing acquire leaves nothing for the destructor to release.
    chosen.acquire();
    record_->shaders = &chosen;
    record_->metKernels = 0;
}

void BlurPasses::ensureTargets() {
    Record& r = *record_;
    if (r.workTexture && r.frameBuffer)
        return;
    releaseTargets();
    // The side is written back because the passes take it from the record through setup.
    r.size = textureSide(r.size);
    const std::uint32_t requested = r.alpha && !r.cube ? Ky::formatWithAlpha(r.format) : r.format;
    std::uint32_t status =
        makeTargets(chooseTextureFormat(requested), r.size, r.workTexture, r.frameBuffer);
    // A luminance format that cannot be rendered to gets a second attempt with its colour format;
    // the new texture and frame buffer replace the failed pair.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT && Ky::isLuminanceFormat(requested)) {
        status = makeTargets(chooseTextureFormat(Ky::colorFormat(requested)), r.size, r.workTexture,
                             r.frameBuffer);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // Dropping the incomplete pair before throwing lets the next call start afresh instead of
        // finding both pointers set.
        releaseTargets();
        throw std::runtime_error(std::string("fbo: ") + Ky::FrameBuffer::statusText(status));
    }
}

void BlurPasses::releaseTargets() {
    record_->frameBuffer.reset();
    record_->workTexture.reset();
}

// Without targets there is nothing to do: ensureTargets will read the new settings later. With
// them, the rebuild can throw out of the calling setter, which then keeps its new value but has no
// targets.
void BlurPasses::recreateTargets() {
    if (!record_->frameBuffer)
        return;
    releaseTargets();
    ensureTargets();
}

// Coming back from a focal or cube blur exchanges the shader set and rebuilds existing targets, so
// alternating kinds on one object costs a rebuild at each change.
void BlurPasses::blur(std::uint32_t source, const BlurRect& rect, float radius, float interval) {
    setCube(false);
    setFocal(false);
    BlurDrawing::Mixing mixing;
    if (record_->sourceOpacity > 0.0f) {
        mixing.kind = BlurDrawing::Mixing::Kind::Opacity;
        mixing.opacity = record_->sourceOpacity;
    }
    blurTwoPasses(source, rect, radius, interval, mixing);
}

void BlurPasses::blurFocal(std::uint32_t source, const BlurRect& rect, const float focus[2],
                           float focusRadius, float radius, float interval) {
    setCube(false);
    setFocal(true);
    BlurDrawing::Mixing mixing;
    mixing.kind = BlurDrawing::Mixing::Kind::Focus;
    mixing.focus[0] = focus[0];
    mixing.focus[1] = focus[1];
    mixing.focusRadiusSquared = focusRadius * focusRadius;
    blurTwoPasses(source, rect, radius, interval, mixing);
}

void BlurPasses::blurTwoPasses(std::uint32_t source, const BlurRect& rect, float radius,
                               float interval, const BlurDrawing::Mixing& mixing) {
    // The copy needs no work texture, so its memory is given back; mixing has no effect here.
    if (!(radius > 0.0f)) {
        releaseTargets();
        selectShaders();
        BlurDrawing::copy(record_->setup(), source, rect);
        return;
    }
    const BlurRect region = BlurDrawing::drawingRegion(rect);
    // Leaving before the next two calls avoids making shaders or targets for a blur that draws
    // nothing.
    if (region.empty())
        return;
    selectShaders();
    ensureTargets();
    const float tapInterval = blurTapInterval(interval, glStateCache.viewport.height);
    const BlurKernel kernel = blurKernel(record_->weightFunction, radius);
    BlurDrawing::uploadWeights(*record_->shaders, kernel);
    BlurDrawing::blur2d(record_->setup(), source, rect, region, kernel, tapInterval, mixing);
}

bool BlurPasses::meetsNewKernel(float radius) {
    // One bit per tap count, at most bit 16. Radii 2.2 and 3 both give 3 taps and share the value
    // 8, so only the first reports true; a radius without taps gives 1 and never counts as new.
    // Changing the shader set clears the bits.
    const std::uint32_t size = 1u << blurTaps(radius);
    if (size == 1u || (record_->metKernels & size) != 0)
        return false;
    record_->metKernels |= size;
    return true;
}

void BlurPasses::blurDirectional(std::uint32_t source, const BlurRect& rect, float radius,
                                 const float interval[2]) {
    // One pass draws straight from the source, so setup carries null targets; a later two-pass
    // blur has to make them again.
    releaseTargets();
    selectShaders();
    if (!(radius > 0.0f)) {
        BlurDrawing::copy(record_->setup(), source, rect);
        return;
    }
    const BlurRect region = BlurDrawing::drawingRegion(rect);
    if (region.empty())
        return;
    const BlurKernel kernel = blurKernel(record_->weightFunction, radius);
    BlurDrawing::uploadWeights(*record_->shaders, kernel);
    // The interval goes on unchanged, without blurTapInterval, so a negative component is not
    // scaled by the viewport height.
    BlurDrawing::directional(record_->setup(), source, rect, region, kernel, interval);
}

void BlurPasses::blurCubeFace(std::uint32_t source, std::uint32_t face, float radius,
                              float interval) {
    setFocal(false);
    setCube(true);
    if (!(radius > 0.0f)) {
        releaseTargets();
        selectShaders();
        BlurDrawing::copyCubeFace(record_->setup(), source, face);
        return;
    }
    // A face is drawn over the whole viewport, so the cached viewport takes the place of a clipped
    // region here.
    const GlStateCache::Box& viewport = glStateCache.viewport;
    if (viewport.width <= 0 || viewport.height <= 0)
        return;
    selectShaders();
    ensureTargets();
    const BlurKernel kernel = blurKernel(record_->weightFunction, radius);
    BlurDrawing::uploadWeights(*record_->shaders, kernel);
    BlurDrawing::blurCubeFace(record_->setup(), source, face, kernel,
                              blurTapInterval(interval, viewport.height));
}

void setBlurWeights(BlurPasses& blur, std::int32_t kind) {
    // Kind 1 selects the box; every other value, 0 and negative ones included, gives the Gaussian.
    blur.setWeightFunction(kind == 1 ? boxWeight : gaussianWeight);
}

} // namespace Kyed::Effect::Util
