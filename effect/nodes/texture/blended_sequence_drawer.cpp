/*
 * Turns a playback position into a cross-fade of two neighbouring frames, and draws single
 * finished pictures along the same path. draw splits the position into a frame index and a blend
 * factor, has holdFrames bring in the two textures, builds the program on first need and ends in
 * drawShaded or, without shaders, drawFixedFunction. drawPicture ends in copyPicture or
 * drawShaded. The held textures and their indices change together, as do the program and its
 * uniform location. GL state is mostly changed through scoped guards over glStateCache, whose
 * reverse destruction order restores it.
 */
#include "effect/nodes/texture/blended_sequence_drawer.h"

#include "base/data_bank.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/target_pass.h"
#include "effect/nodes/texture/frame_selection.h"
#include "effect/nodes/texture/frame_texture_params.h"
#include "effect/nodes/texture/picture_rect.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/video/animation.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Kyed::Effect {

namespace {

using Util::ScopedActiveTexture;
using Util::ScopedCapability;
using Util::ScopedProgram;
using Util::ScopedUnitCapability;
using Capability = GlStateCache::Capability;

constexpr const char* ycbcrPatchFile = "tex-seq-ycbcr.glsl";
constexpr const char* linearPatchFile = "tex-seq-linear.glsl";
constexpr const char* maskPatchFile = "tex-seq-mask.glsl";
// The two frames take units 0 and 1. buildProgram gives this number to the sampler and drawShaded
// binds the mask there, so both have to use the constant.
constexpr std::uint32_t maskUnit = 2;

// Settles two things that must agree: buildProgram makes nothing when this is false, and draw then
// leaves through drawFixedFunction before a program is needed.
bool hasShaders() {
    return glVersion().atLeast(2, 0);
}

bool usable(const std::shared_ptr<Ky::Texture>& texture) {
    return texture && texture->id() != 0;
}

// Takes whole window coordinates, so loadViewProjection has to come first. The corners run
// anticlockwise from the lower left: a rectangle at 10, 20 of 640 by 480 gives (10, 20), (650,
// 20), (650, 500) and (10, 500).
void drawQuad(const PictureRect& r) {
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 0);
    glVertex2i(r.x, r.y);
    glTexCoord2f(1, 0);
    glVertex2i(r.x + r.width, r.y);
    glTexCoord2f(1, 1);
    glVertex2i(r.x + r.width, r.y + r.height);
    glTexCoord2f(0, 1);
    glVertex2i(r.x, r.y + r.height);
    glEnd();
}

// The 2D binding of one unit, that unit made active; both restored at the end.
class UnitBinding {
public:
    // active_ is declared first and so has made the unit active before the body binds the texture;
    // the bind goes to whichever unit is active.
    UnitBinding(std::uint32_t unit, std::uint32_t texture)
        : active_(unit),
          saved_(glStateCache.textureBindingAtUnit(unit, GlStateCache::TextureTarget::Texture2d)) {
        glStateCache.bindTexture2d(texture);
    }
    // The body runs before active_ is destroyed, so the old texture returns to this unit and not
    // to the one active before. Nested bindings must end in reverse order for this to hold.
    ~UnitBinding() { glStateCache.bindTexture2d(saved_); }
    UnitBinding(const UnitBinding&) = delete;
    UnitBinding& operator=(const UnitBinding&) = delete;

private:
    ScopedActiveTexture active_;
    std::uint32_t saved_;
};

// The current colour.
class ScopedColor {
public:
    explicit ScopedColor(const float rgba[4]) {
        std::copy(glStateCache.color, glStateCache.color + 4, saved_);
        glStateCache.setColor(rgba);
    }
    ~ScopedColor() { glStateCache.setColor(saved_); }
    ScopedColor(const ScopedColor&) = delete;
    ScopedColor& operator=(const ScopedColor&) = delete;

private:
    float saved_[4];
};

// B over A with coverage t through fixed-function blending. The blend function stays set.
void drawFixedFunction(const Ky::Texture& a, const Ky::Texture& b, const PictureRect& r, float t) {
    UnitBinding unit0(0, a.id());
    ScopedUnitCapability texturing(GlStateCache::UnitFlag::Texture2d, true);
    drawQuad(r);
    // Unit 0 is still active, so B takes A's place there; unit0 later restores the binding from
    // before both.
    glStateCache.bindTexture2d(b.id());
    ScopedCapability blending(Capability::Blend, true);
    glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // B's alpha is scaled by t when the texture environment modulates. With an opaque B and t =
    // 0.25 the pixel becomes 0.25 B + 0.75 A, A being in the frame buffer already.
    const float coverage[4] = {1, 1, 1, t};
    ScopedColor colour(coverage);
    drawQuad(r);
}

// The same mix in the program: A on unit 0, B on unit 1, the mask (or nothing) on unit 2.
// Encoded values (Y'CbCr frames converted by the program, or pictures mixed from such frames)
// are written as they are: sRGB writes are off.
void drawShaded(const Ky::Texture& a, const Ky::Texture& b, std::uint32_t program,
                std::int32_t blendFactorLocation, bool encoded, bool masked, std::uint32_t mask,
                const PictureRect& r, float t) {
    ScopedProgram current(program);
    UnitBinding unit0(0, a.id());
    UnitBinding unit1(1, b.id());
    // Unit 2 stays active while the quad is drawn, as it is left last.
    UnitBinding unit2(maskUnit, glStateCache.textureBindingAtUnit(
                                    maskUnit, GlStateCache::TextureTarget::Texture2d));
    // This can only switch sRGB writes off or leave them as they were; it does not enable them for
    // a caller that had them disabled.
    ScopedCapability srgbWrites(Capability::FramebufferSrgb,
                                !encoded && glStateCache.isEnabled(Capability::FramebufferSrgb));
    // A missing mask arrives as 0 and empties the unit for this draw. Without the mask variant the
    // unit keeps the texture it had.
    if (masked)
        glStateCache.bindTexture2d(mask);
    // glUniform1f writes to the program in use, so this has to follow ScopedProgram. A negative
    // location means there is no uniform to set.
    if (blendFactorLocation >= 0)
        glUniform1f(blendFactorLocation, t);
    drawQuad(r);
}

// A projection of window coordinates within the viewport; the model-view matrix mode after.
void loadViewProjection(const GlStateCache::Box& view) {
    // glLoadIdentity and glOrtho act on the current matrix, hence the mode first. The old
    // projection is overwritten, so callers push the matrices before. A viewport at x = 100 of
    // width 800 maps 100 to -1 and 900 to 1.
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(view.x, view.x + view.width, view.y, view.y + view.height, -1, 1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// Whether a copy can stand for a quad drawn now: frame buffer blits are there, and the quad
// would reach the frame buffer's pixels unchanged (no blending, alpha or stencil test, every
// channel written) in a single-sampled frame buffer (a copy into a multisampled one is refused
// for most formats).
bool quadWritesAsIs() {
    if (!hasFramebufferObjects() || !hasGlExtension(Ky::GlExtension::ExtFramebufferBlit))
        return false;
    if (glStateCache.isEnabled(Capability::Blend) || glStateCache.isEnabled(Capability::AlphaTest) ||
        glStateCache.isEnabled(Capability::StencilTest))
        return false;
    constexpr std::uint8_t allChannels =
        GlStateCache::redWriteBit | GlStateCache::greenWriteBit | GlStateCache::blueWriteBit |
        GlStateCache::alphaWriteBit;
    // Compared with the whole set, since a mask with just some of the channels enabled is non-zero
    // too.
    if ((glStateCache.writeMasks & allChannels) != allChannels)
        return false;
    // Asked of GL itself for the frame buffer bound now, so the target must be bound before the
    // call. The tests that read cached state come first and often spare this query.
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers == 0;
}

} // namespace

// Does no GL work; the program waits for buildProgram. Both variants together give flags_ = 3.
BlendedSequenceDrawer::BlendedSequenceDrawer(bool ycbcr, bool mask)
    : flags_(std::uint8_t((ycbcr ? ycbcrFlag : 0) | (mask ? maskFlag : 0))) {}

BlendedSequenceDrawer::~BlendedSequenceDrawer() = default;

// Index -1 matches no frame, so the next draw fetches both. The frame buffer of copyPicture goes
// too and is created again on demand.
void BlendedSequenceDrawer::releaseFrames() {
    frameA_.reset();
    frameB_.reset();
    indexA_ = -1;
    indexB_ = -1;
    pictureSource_.reset();
}

// Held frames were fetched with an sRGB flag that depends on this variant, so they cannot be kept.
// The flag has to change before rebuildProgram, which reads it through buildProgram.
void BlendedSequenceDrawer::setYcbcr(bool on) {
    if (ycbcr() == on)
        return;
    flags_ = std::uint8_t(on ? flags_ | ycbcrFlag : flags_ & ~ycbcrFlag);
    releaseFrames();
    rebuildProgram();
}

// Frames are fetched without regard to the mask, so only the program depends on this flag.
void BlendedSequenceDrawer::setMask(bool on) {
    if (mask() == on)
        return;
    flags_ = std::uint8_t(on ? flags_ | maskFlag : flags_ & ~maskFlag);
    rebuildProgram();
}

// A drawer that has built nothing yet stays that way, and its first draw picks the current
// variant. The reset is needed because buildProgram returns early while a program is held. A
// caller that got the old program from draw still holds it, and must empty its pointer to receive
// the new one.
void BlendedSequenceDrawer::rebuildProgram() {
    if (program_ && program_->id() != 0) {
        program_.reset();
        blendFactorLocation_ = -1;
        buildProgram();
    }
}

void BlendedSequenceDrawer::buildProgram() {
    if (program_ || !hasShaders())
        return;
    DataBank bank(nullptr, 0);
    // The patch is named by all of its files, so that each variant has a cache entry of its own.
    Ky::ShaderPatch patch;
    std::string name;
    // Loads a file into the patch and joins its name on: Y'CbCr with mask, without the linear
    // patch, gives "tex-seq-ycbcr.glsl+tex-seq-mask.glsl".
    const auto add = [&](const char* file) {
        patch.load(file, bank);
        name += name.empty() ? file : std::string("+") + file;
    };
    if (ycbcr()) {
        add(ycbcrPatchFile);
        // Taken where textures can be sRGB but frame buffer writes cannot.
        if (hasSrgbTextures() && !hasSrgbFramebuffer())
            add(linearPatchFile);
    }
    if (mask())
        add(maskPatchFile);
    patch.name = name;
    patch.time = bank.modifiedTime(name.c_str());
    program_ = Ky::Program::loadPatched("tex-seq.mf", patch, true, true, bank);
    // Sampler uniforms are stored in the program, so setting them once here serves all later
    // draws. The units must match those drawShaded binds.
    ScopedProgram current(program_->id());
    glUniform1i(program_->uniformLocation("texture1", false), 0);
    glUniform1i(program_->uniformLocation("texture2", false), 1);
    if (mask())
        glUniform1i(program_->uniformLocation("mask", false), std::int32_t(maskUnit));
    blendFactorLocation_ = program_->uniformLocation("blend_factor", false);
}

void BlendedSequenceDrawer::swapFrames() {
    std::swap(frameA_, frameB_);
    std::swap(indexA_, indexB_);
}

void BlendedSequenceDrawer::holdFrames(Ky::Animation& animation, const Ky::TextureParams& params,
                                       std::int32_t f, std::int32_t next) {
    // Stepping from 4, 5 to 5, 6 finds f in B; stepping back to 3, 4 finds next in A. Either way
    // the swap leaves one frame to fetch. With two frames in all, going from 0, 1 to 1, 0 needs no
    // fetch.
    if ((f == indexB_ && frameB_) || (next == indexA_ && frameA_))
        swapFrames();
    if (indexA_ != f || !frameA_) {
        // The outgoing texture is handed over for reuse. The index is recorded even when no frame
        // comes back; the null test then causes another try.
        frameA_ = animation.frame(f, params, std::move(frameA_));
        indexA_ = f;
    }
    if (indexB_ != next || !frameB_) {
        frameB_ = animation.frame(next, params, std::move(frameB_));
        indexB_ = next;
    }
}

void BlendedSequenceDrawer::draw(Ky::Animation& animation, bool srgb,
                                 std::shared_ptr<Ky::Program>& program,
                                 std::int32_t blendFactorLocation,
                                 const std::shared_ptr<Ky::Texture>& mask, double position) {
    const std::int32_t count = animation.frameCount();
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0)
        return;
    const FrameSelection selected = selectFrame(count, position);
    const std::int32_t f = selected.index;
    const auto t = float(selected.blend);
    // An unchanged index needs no fetch, but only while both frames are held: a frame B that
    // failed is asked for again.
    if (f != indexA_ || !frameA_ || !frameB_) {
        // The last frame fades into the first: with 10 frames and f = 9, next is 10 % 10 = 0.
        const auto next = std::int32_t(std::uint32_t(f + 1) % std::uint32_t(count));
        holdFrames(animation, frameTextureParams(srgb && !ycbcr()), f, next);
    }
    if (!usable(frameA_) || !usable(frameB_))
        return;
    // program is the caller's own pointer, so the program built here is passed back through it.
    if (!program || program->id() == 0) {
        buildProgram();
        program = program_;
        blendFactorLocation = blendFactorLocation_;
    }
    const GlStateCache::Box view = glStateCache.viewport;
    // glOrtho rejects a range of no width or height. Frames have been fetched by now, so they are
    // held even if nothing is drawn.
    if (view.width <= 0 || view.height <= 0)
        return;

    Util::PushedMatrices matrices;
    loadViewProjection(view);
    // Frame A's size sets the rectangle for both; a B of another size is stretched to it.
    const PictureRect picture =
        pictureRect(frameA_->width(), frameA_->height(), {view.x, view.y, view.width, view.height});
    Util::FlatDrawingState flat;
    if (!hasShaders()) {
        drawFixedFunction(*frameA_, *frameB_, picture, t);
        return;
    }
    drawShaded(*frameA_, *frameB_, program ? program->id() : 0, blendFactorLocation, ycbcr(),
               this->mask(), mask ? mask->id() : 0, picture, t);
}

void BlendedSequenceDrawer::drawPicture(const std::shared_ptr<Ky::Texture>& picture,
                                        const std::shared_ptr<Ky::Texture>& mask) {
    const GlStateCache::Box view = glStateCache.viewport;
    if (!usable(picture) || view.width <= 0 || view.height <= 0)
        return;
    const PictureRect r =
        pictureRect(picture->width(), picture->height(), {view.x, view.y, view.width, view.height});
    // Equal sizes mean one texel per pixel: a 640 by 480 picture in a 640 by 480 rectangle may be
    // copied, one enlarged to 1280 by 960 may not. quadWritesAsIs comes last as it can query GL.
    if (!this->mask() && r.width == picture->width() && r.height == picture->height() &&
        quadWritesAsIs()) {
        copyPicture(picture, r.x, r.y);
        return;
    }
    buildProgram();
    // Without shaders only the copy above can show a picture; there is no fixed-function path
    // here.
    if (!program_ || program_->id() == 0)
        return;
    Util::PushedMatrices matrices;
    loadViewProjection(view);
    Util::FlatDrawingState flat;
    // The picture stands on both frame units, so both samplers have a valid texture at factor 0.
    drawShaded(*picture, *picture, program_->id(), blendFactorLocation_, true, this->mask(),
               mask ? mask->id() : 0, r, 0);
}

void BlendedSequenceDrawer::copyPicture(const std::shared_ptr<Ky::Texture>& picture,
                                        std::int32_t x, std::int32_t y) {
    if (!pictureSource_)
        pictureSource_ = Ky::FrameBuffer::create();
    if (!pictureSource_)
        return;
    // Attached on each call, as the frame buffer is kept while the picture may change.
    pictureSource_->attachColorTexture(0, picture, 0, 0);
    ScopedCapability srgbWrites(Capability::FramebufferSrgb, false);
    blitColour(*pictureSource_, picture->width(), picture->height(), x, y);
}

} // namespace Kyed::Effect
