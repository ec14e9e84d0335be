/*
 * Draws a cloud of textured particles as additive quads, each blending two blur levels of its
 * texture. After init has loaded the programs, a normal-pass drawScene fills whichever cache is
 * empty: buildChains and blurLevels make the texture chains, then makeParticles the particles.
 * drawParticles moves every particle on the CPU and hands its eye-space position and blend weight
 * to the program. Particles hold indices into chains_, so chains are built first and the particles
 * never outlive them. Changes to inputs or static properties only empty the caches, and the next
 * normal pass refills them.
 */
#include "effect/nodes/flow/twist_shiny_node.h"

#include "base/data_bank.h"
#include "base/demo_reader.h"
#include "effect/core/blur/blur_kernel.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_format_choice.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

using Chain = TwistShinyNode::TextureChain;

// The attribute location "position" is bound to: generic attribute 0 aliases the vertex position,
// and setting it between glBegin and glEnd would emit a vertex.
constexpr std::uint32_t positionLocation = 1;

// Level textures: linear filtering without mipmaps, so that a level is complete as made.
Ky::TextureParams levelParams() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    return params;
}

// The program of a data-bank file, made current once to point its samplers at their units.
std::shared_ptr<Ky::Program> loadBankProgram(const char* file,
                                             std::initializer_list<const char*> samplers) {
    DataBank bank(nullptr, -1);
    std::shared_ptr<Ky::Program> program = Ky::Program::load(file, true, true, bank);
    if (!program)
        return program;
    // A new attribute binding takes effect only at the next link, so the program is linked again,
    // but just when the linker had put "position" at 0. Linking also resets uniforms, which is why
    // the samplers are set afterwards.
    if (samplers.size() > 0 && program->attribLocation("position", false) == 0) {
        program->bindAttribLocation(positionLocation, "position");
        program->link();
    }
    Util::ScopedProgram current(program->id());
    std::int32_t unit = 0;
    // Units follow the order of the list: "texture1" reads unit 0 and "texture2" unit 1, the units
    // drawParticles binds the two levels to.
    for (const char* sampler : samplers)
        glUniform1i(program->uniformLocation(sampler, false), unit++);
    return program;
}

// The level texture's format and whether the levels go through the conversion program: the
// levels are sRGB-encoded where the frame buffer can encode them, else stored as small floats,
// converted from linear blurs where sRGB textures exist and linear levels are asked for.
struct LevelPath {
    std::uint32_t format;
    bool throughConversion;
    bool frameBufferSrgb;
};

// With sRGB frame buffers, encoding on write is switched on only if linearLevels is off and the
// format actually chosen is an sRGB one. Without them, linearLevels selects the conversion
// program, provided sRGB textures exist; in the remaining cases the blur writes straight into the
// level.
LevelPath levelPath(bool linearLevels) {
    if (hasSrgbFramebuffer()) {
        const std::uint32_t format = Util::chooseTextureFormat(GL_SRGB);
        return {format, false, !linearLevels && Ky::isSrgbFormat(format)};
    }
    return {Util::chooseTextureFormat(GL_R11F_G11F_B10F), hasSrgbTextures() && linearLevels, false};
}

} // namespace

// The format given to blur_ here is provisional, as blurLevels sets the real one before it blurs.
// The default 16 levels and largest radius 16 make the blur grow by 1 per level.
TwistShinyNode::TwistShinyNode() : blur_(Util::gaussianWeight, 256, GL_SRGB, false, false, false) {
    typedInput<TwistShinyNodeSlots::textures>()->configure("", 0, 0, 0);
    staticSetting<TwistShinyNodeSlots::count>().init("", 1000);
    staticSetting<TwistShinyNodeSlots::seed>().init("", 1);
    staticSetting<TwistShinyNodeSlots::levels>().init("", 16);
    staticSetting<TwistShinyNodeSlots::largestRadius>().init("", 16.0f);
    staticSetting<TwistShinyNodeSlots::linearLevels>().init("", false);
    setting<TwistShinyNodeSlots::size>().init("", 0.05f);
    setting<TwistShinyNodeSlots::centre>().init("", {0.0f, 0.0f, 0.0f});
    setting<TwistShinyNodeSlots::axis>().init("", {0.0f, 0.0f, 1.0f});
    setting<TwistShinyNodeSlots::angle>().init("", 0.0f);
    setting<TwistShinyNodeSlots::twistRadius>().init("", 0.5f);
    setting<TwistShinyNodeSlots::pushRadius>().init("", 0.5f);
    setting<TwistShinyNodeSlots::pushFactor>().init("", 0.5f);
    setting<TwistShinyNodeSlots::pushAmount>().init("", 0.25f);
    setting<TwistShinyNodeSlots::fogDensity>().init("", 1.0f);
    setting<TwistShinyNodeSlots::focusOnCentre>().init("", true);
    setting<TwistShinyNodeSlots::focusOffset>().init("", 0.0f);
    setting<TwistShinyNodeSlots::focusRange>().init("", 0.6f);
}

TwistShinyNode::~TwistShinyNode() = default;

void TwistShinyNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= 1) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // The loop ends before slot linearLevels, which is 4, so it reads the static properties 0 to 3
    // that a version 0 stream holds. Extending the enum in front of linearLevels would break the
    // reading of such files.
    for (std::uint32_t i = 0; i < TwistShinyNodeSlots::linearLevels; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
    // The stream has no value for this one, and the constructor's default of false would change
    // how old files look.
    staticSetting<TwistShinyNodeSlots::linearLevels>().setValue(true);
    for (std::uint32_t i = 0; i < dynamicPropCount(); ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void TwistShinyNode::init() {
    blur_.selectShaders();
    particleProgram_ = loadBankProgram("twistshiny.mf", {"texture1", "texture2"});
    const std::uint32_t name = particleProgram_ ? particleProgram_->id() : 0;
    fogDensityLocation_ = glGetUniformLocation(name, "fog_density");
    particleSizeLocation_ = glGetUniformLocation(name, "particle_size");
    // Cleared first, so that a repeated init without need of the conversion leaves no earlier
    // program behind; blurLevels decides by this pointer.
    conversionProgram_.reset();
    if (!hasSrgbFramebuffer() && hasSrgbTextures())
        conversionProgram_ = loadBankProgram("post-linear.mf", {"image"});
    staticPropChanged(nullptr);
}

// Both caches go together because each particle stores an index into chains_, and a rebuilt list
// may be shorter.
void TwistShinyNode::dropCaches() {
    chains_.clear();
    particles_.clear();
}

void TwistShinyNode::releaseResources() {
    dropCaches();
    TwistShinyNodeBase::releaseResources();
}

void TwistShinyNode::staticPropChanged(StaticProperty* property) {
    if (!hasResources())
        return;
    // A new count or seed leaves the textures alone, so the costly blurred chains are kept. Null
    // stands for all static properties at once and drops both caches.
    if (property == &staticSetting<TwistShinyNodeSlots::count>() ||
        property == &staticSetting<TwistShinyNodeSlots::seed>())
        particles_.clear();
    else if (property == nullptr || property == &staticSetting<TwistShinyNodeSlots::levels>() ||
             property == &staticSetting<TwistShinyNodeSlots::largestRadius>() ||
             property == &staticSetting<TwistShinyNodeSlots::linearLevels>())
        dropCaches();
}

// The arguments do not matter: chains are numbered by the order of the usable inputs, so one move
// can shift the index of several chains.
void TwistShinyNode::inputMoved(Node*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    if (hasResources())
        dropCaches();
}

void TwistShinyNode::inputDisconnected(Node*, std::uint32_t, std::uint32_t) {
    if (hasResources())
        dropCaches();
}

// Makes one chain per usable texture, starting with the source's own texture, shared rather than
// copied, and then lets blurLevels append the blurred copies. Failing to get a frame buffer is not
// fatal: the chains then hold just the sharp texture, and drawing works with that.
void TwistShinyNode::buildChains() {
    chains_.clear();
    auto& input = *typedInput<TwistShinyNodeSlots::textures>();
    const std::uint32_t levels =
        static_cast<std::uint32_t>(staticSetting<TwistShinyNodeSlots::levels>().value());
    for (std::uint32_t i = 0; i < input.sinkCount(); ++i) {
        // Sinks without a source or a finished texture are skipped, so a chain's index is not its
        // sink's: textures on sinks 0 and 2 become chains 0 and 1.
        Texture2dSource* source = input.typedSink(i).kindSource();
        if (source == nullptr)
            continue;
        std::shared_ptr<Ky::Texture> texture = source->texture();
        if (!texture || texture->id() == 0)
            continue;
        chains_.emplace_back();
        chains_.back().reserve(levels);
        chains_.back().push_back(std::move(texture));
    }
    // One level or a zero radius needs no blurring. The negated comparison also catches a radius
    // that is not a number.
    if (chains_.empty() || levels <= 1 ||
        !(staticSetting<TwistShinyNodeSlots::largestRadius>().value() > 0))
        return;
    const std::shared_ptr<Ky::FrameBuffer> frameBuffer = Ky::FrameBuffer::create();
    if (!frameBuffer || frameBuffer->id() == 0)
        return;
    // Levels are written, never mixed into: no blending, no scissor box.
    Util::ScopedCapability scissor(GlStateCache::Capability::ScissorTest, false);
    Util::ScopedCapability blending(GlStateCache::Capability::Blend, false);
    // Sets the capability to the value it already has; the guard is there to put it back after
    // blurLevels has switched it for each chain. The frame buffer guard below works in the same
    // way.
    Util::ScopedCapability srgb(GlStateCache::Capability::FramebufferSrgb,
                                glStateCache.isEnabled(GlStateCache::Capability::FramebufferSrgb));
    Util::ScopedFramebuffer binding(glStateCache.drawFramebuffer);
    for (Chain& chain : chains_)
        blurLevels(chain, *frameBuffer);
    blur_.releaseTargets();
}

// Appends levels 1 and up to the chain in order of growing radius, the order chooseLevels relies
// on. Each level is blurred from the sharp texture and not from the level before it, so its radius
// is absolute.
void TwistShinyNode::blurLevels(Chain& chain, Ky::FrameBuffer& frameBuffer) {
    const std::shared_ptr<Ky::Texture> sharp = chain.front();
    const std::int32_t width = sharp->width();
    const std::int32_t height = sharp->height();
    const Util::BlurRect rect{0, 0, width, height};
    const LevelPath path = levelPath(staticSetting<TwistShinyNodeSlots::linearLevels>().value());
    // Touched only where the feature exists, since enabling an unknown capability is a GL error.
    if (hasSrgbFramebuffer())
        glStateCache.setEnabled(GlStateCache::Capability::FramebufferSrgb, path.frameBufferSrgb);
    std::shared_ptr<Ky::Texture> linear;
    std::shared_ptr<Ky::FrameBuffer> linearTarget;
    // One linear texture serves all levels of the chain: each blur overwrites it and the
    // conversion pass then copies it into the level. If either object cannot be made, the chain
    // stays at its sharp texture.
    if (path.throughConversion && conversionProgram_) {
        linear = Ky::Texture::create2d(path.format, width, height, levelParams(), false);
        linearTarget = Ky::FrameBuffer::create();
        if (!linear || !linearTarget)
            return;
        linearTarget->attachColorTexture(0, linear, 0, 0);
    }
    blur_.setFormat(path.format);
    Util::ScopedViewport viewport(GlStateCache::Box{0, 0, width, height});
    // With largest radius 16 and 4 levels the step is 4 and the radii are 0, 4, 8 and 12, so the
    // largest radius itself is not reached.
    const float step = staticSetting<TwistShinyNodeSlots::largestRadius>().value() /
                       static_cast<float>(staticSetting<TwistShinyNodeSlots::levels>().value());
    const std::int32_t levels = staticSetting<TwistShinyNodeSlots::levels>().value();
    for (std::int32_t j = 1; j < levels; ++j) {
        const float radius = static_cast<float>(j) * step;
        if (linearTarget) {
            glStateCache.bindFramebuffer(linearTarget->id());
            blur_.blur(sharp->id(), rect, radius, 1);
        }
        std::shared_ptr<Ky::Texture> level =
            Ky::Texture::create2d(path.format, width, height, levelParams(), false);
        if (!level || level->id() == 0)
            return; // the chain ends with the levels made so far
        // Bound anew for each level because the conversion path binds linearTarget in between.
        // Attaching replaces the previous level, which lets one frame buffer serve all levels and
        // chains.
        glStateCache.bindFramebuffer(frameBuffer.id());
        frameBuffer.attachColorTexture(0, level, 0, 0);
        if (linearTarget) {
            Util::ScopedProgram program(conversionProgram_->id());
            Util::ScopedMatrixMode mode;
            glStateCache.setMatrixMode(GL_MODELVIEW);
            Util::ScopedActiveTexture unit(0);
            ActiveTextureBindingGuard image(GL_TEXTURE_2D, linear->id());
            glLoadIdentity();
            Util::drawFullScreenQuad();
        } else {
            blur_.blur(sharp->id(), rect, radius, 1);
        }
        // Added only once it has been drawn, so a chain never contains an unfilled level.
        chain.push_back(std::move(level));
    }
}

void TwistShinyNode::drawScene(SceneState& state) {
    if ((state.mode & SceneState::NormalPass) == 0)
        return;
    // When no input has a usable texture yet, the list stays empty and the next normal pass tries
    // again.
    if (chains_.empty()) {
        // Leftover particles could index past the end of the new chain list.
        particles_.clear();
        buildChains();
        if (chains_.empty())
            return;
    }
    if (particles_.empty()) {
        TwistShiny::makeParticles(
            particles_,
            static_cast<std::uint32_t>(staticSetting<TwistShinyNodeSlots::count>().value()),
            staticSetting<TwistShinyNodeSlots::seed>().value(),
            static_cast<std::uint32_t>(chains_.size()));
        if (particles_.empty())
            return;
    }
    // Adding is independent of order, so with the depth test off the particles need no sorting.
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    Util::ScopedCapability culling(GlStateCache::Capability::CullFace, false);
    Util::ScopedCapability depthTest(GlStateCache::Capability::DepthTest, false);
    Util::ScopedCapability blending(GlStateCache::Capability::Blend, true);
    Util::ScopedProgram program(particleProgram_ ? particleProgram_->id() : 0);
    Util::ScopedActiveTexture activeUnit(glStateCache.activeTexture);
    Texture2dBindingsGuard bindings;
    drawParticles(state);
}

void TwistShinyNode::drawParticles(const SceneState& state) {
    const std::uint32_t name = particleProgram_ ? particleProgram_->id() : 0;
    const GLint position = glGetAttribLocation(name, "position");
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const float size = setting<TwistShinyNodeSlots::size>().value();
    glUniform1f(fogDensityLocation_, setting<TwistShinyNodeSlots::fogDensity>().value());
    // The x size is scaled by height / width to cancel the viewport's aspect: size 0.05 at 1920 by
    // 1080 gives 0.028125 by 0.05.
    glUniform2f(particleSizeLocation_,
                size * static_cast<float>(viewport.height) / static_cast<float>(viewport.width),
                size);

    const std::array<float, 3>& centre = setting<TwistShinyNodeSlots::centre>().value();
    const std::array<float, 3>& axis = setting<TwistShinyNodeSlots::axis>().value();
    TwistShiny::Motion motion;
    motion.centre = {centre[0], centre[1], centre[2]};
    motion.axis = {axis[0], axis[1], axis[2]};
    motion.degrees = setting<TwistShinyNodeSlots::angle>().value();
    motion.twistRadius = setting<TwistShinyNodeSlots::twistRadius>().value();
    motion.pushRadius = setting<TwistShinyNodeSlots::pushRadius>().value();
    motion.pushFactor = setting<TwistShinyNodeSlots::pushFactor>().value();
    motion.pushAmount = setting<TwistShinyNodeSlots::pushAmount>().value();
    const TwistShiny::PreparedMotion prepared(motion);
    const float* m = state.modelview;
    float focusDepth = setting<TwistShinyNodeSlots::focusOffset>().value();
    // The motion leaves the centre where it is, so its eye-space z can be taken directly from the
    // matrix, which is stored by columns. With the centre at z -5, an offset of 1 focuses at -4;
    // with focusOnCentre off, the offset is itself the eye-space z.
    if (setting<TwistShinyNodeSlots::focusOnCentre>().value())
        focusDepth += m[2] * centre[0] + m[6] * centre[1] + m[10] * centre[2] + m[14];
    const float range = setting<TwistShinyNodeSlots::focusRange>().value();

    for (const TwistShiny::Particle& particle : particles_) {
        const Kyen::Vec3 q = prepared.apply(particle);
        const float ex = m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12];
        const float ey = m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13];
        const float ez = m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14];
        const Chain& chain = chains_[particle.chain];
        // The chain's real length is passed, not the levels setting, because a chain ends early
        // when a level texture could not be made.
        const TwistShiny::LevelChoice levels = TwistShiny::chooseLevels(
            ez, focusDepth, range, static_cast<std::uint32_t>(chain.size()));
        glStateCache.bindTextureAtUnit(0, GL_TEXTURE_2D, chain[levels.first]->id());
        glStateCache.bindTextureAtUnit(1, GL_TEXTURE_2D, chain[levels.second]->id());
        // Textures cannot be bound between glBegin and glEnd, so every particle needs a pair of
        // its own.
        glBegin(GL_QUADS);
        // Set before the first vertex, so that all four corners carry the same centre and blend;
        // glVertex2f supplies only the corner.
        glVertexAttrib4f(static_cast<GLuint>(position), ex, ey, ez, levels.blend);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
    }
}

void registerTwistShinyNode(NodeRegistry& registry) {
    registerNodeClasses<TwistShinyNode>(registry);
}

} // namespace Kyed::Effect
