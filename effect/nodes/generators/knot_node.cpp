/*
 * Draws a textured knot tube as a scene. drawScene makes the shared program current, binds two
 * textures, lets rebuild refill the vertex buffer when the node is not marked evaluated, then has
 * drawTube issue the strips. rebuild computes the curve samples and the cross-section first, and
 * buildRings combines both into the mapped buffer. init supplies the program and createResources
 * the buffer: without the program nothing is drawn, without the buffer no vertices are written.
 * Dynamic settings are read through drawn(), so NaN and infinity do not reach the geometry.
 */
#include "effect/nodes/generators/knot_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/generators/knot_shaders.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Kyed::Effect {

namespace {

// The dynamic props' defaults in slot order.
constexpr float dynamicDefaults[] = {3, 3, 1, 0.2f, 0.05f, 3, 0.65f, 7, 0, 0};

// The mirror factors: -1 on an axis whose flag is set.
void setMirror(std::int32_t location, bool first, bool second) {
    glUniform2f(location, first ? -1.0f : 1.0f, second ? -1.0f : 1.0f);
}

} // namespace

KnotNode::KnotNode() {
    typedInput<KnotNodeSlots::textures>()->configure("", 0, 0, 0);
    staticSetting<KnotNodeSlots::rings>().init("", 1, 2147483647, 250);
    staticSetting<KnotNodeSlots::mirrorFirst>().init("", false);
    staticSetting<KnotNodeSlots::mirrorSecond>().init("", false);
    // finiteOrDefault falls back to the same table, which is indexed by slot and so must keep the
    // order of DynamicProps.
    const float* d = dynamicDefaults;
    setting<KnotNodeSlots::windingP>().init("", 1, FLT_MAX, d[KnotNodeSlots::windingP]);
    setting<KnotNodeSlots::windingQ>().init("", 1, FLT_MAX, d[KnotNodeSlots::windingQ]);
    setting<KnotNodeSlots::tubeRadius>().init("", 0.01f, FLT_MAX, d[KnotNodeSlots::tubeRadius]);
    setting<KnotNodeSlots::sectionRadius>().init("", 0.01f, FLT_MAX,
                                                 d[KnotNodeSlots::sectionRadius]);
    // The amplitudes and the phase have no bounds, so they may be negative; buildSection and
    // startAngle cope with that.
    setting<KnotNodeSlots::ridgeAmplitude>().init("", d[KnotNodeSlots::ridgeAmplitude]);
    setting<KnotNodeSlots::ridgeFrequency>().init("", 0.01f, FLT_MAX,
                                                  d[KnotNodeSlots::ridgeFrequency]);
    setting<KnotNodeSlots::pulseAmplitude>().init("", d[KnotNodeSlots::pulseAmplitude]);
    setting<KnotNodeSlots::pulseFrequency>().init("", 0.01f, FLT_MAX,
                                                  d[KnotNodeSlots::pulseFrequency]);
    setting<KnotNodeSlots::pulsePhase>().init("", d[KnotNodeSlots::pulsePhase]);
    setting<KnotNodeSlots::sequencePosition>().init("", 0, FLT_MAX,
                                                    d[KnotNodeSlots::sequencePosition]);
}

KnotNode::~KnotNode() = default;

float KnotNode::finiteOrDefault(std::uint32_t slot, float value) {
    return std::isfinite(value) ? value : dynamicDefaults[slot];
}

std::size_t KnotNode::rings() const {
    // The Clamp filter on this prop keeps the value within 1 to 4096, so a stored 10000 reads as
    // 4096 and the cast never sees a negative number.
    return static_cast<std::size_t>(typedStaticProp<KnotNodeSlots::rings>()->value());
}

void KnotNode::init() {
    shaders_ = acquireKnotShaders();
}

void KnotNode::createResources() {
    vertices_ = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
}

void KnotNode::releaseResources() {
    vertices_.reset();
    samples_ = {};
}

Texture2dSource* KnotNode::sequenceSource(std::uint32_t sink) {
    auto& input = *typedInput<KnotNodeSlots::textures>();
    // chooseTextures answers sink 0 even when there are no sinks, so the index is checked here.
    return sink < input.sinkCount() ? input.typedSink(sink).kindSource() : nullptr;
}

// The uniforms go to the current program, so drawScene must make it current first. With three
// sinks and position 4.25, sink 1 goes to unit 0 and sink 2 to unit 1 with weight 0.25, and the
// mirror flags apply to unit 0.
void KnotNode::bindTextures(const KnotShaders& shaders) {
    const auto sinks = typedInput<KnotNodeSlots::textures>()->sinkCount();
    const Knot::TextureChoice choice =
        Knot::chooseTextures(drawn<KnotNodeSlots::sequencePosition>(), sinks);
    glUniform1f(shaders.blendFactor, choice.blend);
    setMirror(shaders.scales[choice.mirrored], staticSetting<KnotNodeSlots::mirrorFirst>().value(),
              staticSetting<KnotNodeSlots::mirrorSecond>().value());
    // Uniform values persist in the program, which other knot nodes share, so the other texture's
    // factors are put back to 1 each time.
    setMirror(shaders.scales[1 - choice.mirrored], false, false);
    const std::uint32_t shown[2] = {choice.first, choice.second};
    for (std::uint32_t unit = 0; unit < 2; ++unit) {
        Texture2dSource* source = sequenceSource(shown[unit]);
        const std::shared_ptr<Ky::Texture> texture = source ? source->texture() : nullptr;
        // Without a texture, 0 is bound, so no earlier binding shows through on that unit.
        glStateCache.bindTextureAtUnit(unit, GL_TEXTURE_2D, texture ? texture->id() : 0);
    }
}

void KnotNode::rebuild() {
    ++rebuilds_;
    const std::size_t n = rings();
    // Positions fill the first n entries and tangents the next n, hence twice the ring count.
    if (samples_.size() < 2 * n)
        samples_.resize(2 * n);
    Knot::buildCurve(samples_.data(), n, drawn<KnotNodeSlots::windingP>(),
                     drawn<KnotNodeSlots::windingQ>());
    Knot::SectionPoint section[Knot::ringVertices];
    Knot::buildSection({drawn<KnotNodeSlots::sectionRadius>(),
                        drawn<KnotNodeSlots::ridgeAmplitude>(),
                        drawn<KnotNodeSlots::ridgeFrequency>()},
                       section);
    if (!vertices_)
        return;
    // 250 rings of 16 vertices at 24 bytes need 96000 bytes. Storage is allocated only when the
    // buffer is too small, so fewer rings reuse the larger one.
    const std::uint64_t bytes = std::uint64_t(n) * Knot::ringVertices * Knot::vertexBytes;
    if (vertices_->size() < bytes)
        vertices_->setData(bytes, nullptr, GL_STREAM_DRAW);
    // A mapping that fails leaves last frame's tube in the buffer.
    const Ky::BufferMapping mapping(vertices_, 0, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapping.data() == nullptr)
        return;
    // All n rings are written, as they must be: the invalidating map leaves the old contents
    // undefined.
    Knot::buildRings(static_cast<float*>(mapping.data()), samples_.data(), n, section,
                     {drawn<KnotNodeSlots::tubeRadius>(), drawn<KnotNodeSlots::pulseAmplitude>(),
                      drawn<KnotNodeSlots::pulseFrequency>(), drawn<KnotNodeSlots::pulsePhase>()});
}

void KnotNode::drawTube() const {
    if (!vertices_)
        return;
    // Only rings the buffer holds: the count may have grown since the last rebuild.
    const std::uint64_t ringBytes = Knot::ringVertices * Knot::vertexBytes;
    // At 384 bytes a ring, a buffer of 96000 bytes limits the draw to 250 rings even if the
    // setting now says 400.
    const std::size_t built = std::min<std::size_t>(rings(), vertices_->size() / ringBytes);
    // Vertices come from the buffer, indices from client memory.
    const BufferBindingGuard arrayBuffer(vertices_);
    // With no element buffer bound, GL takes the last argument of glDrawElements as a memory
    // address, not as an offset into a buffer.
    const BufferBindingGuard clientIndices(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Fixed-function lighting expects unit normals, and a scaling modelview matrix would change
    // their length.
    const Util::ScopedCapability normalize(GlStateCache::Capability::Normalize, true);
    const Util::ScopedClientArray vertexArray(GlStateCache::ClientArray::VertexArray, true);
    const Util::ScopedClientArray normalArray(GlStateCache::ClientArray::NormalArray, true);
    glNormalPointer(GL_FLOAT, GLsizei(Knot::vertexBytes), nullptr);
    glVertexPointer(3, GL_FLOAT, GLsizei(Knot::vertexBytes),
                    reinterpret_cast<const void*>(3 * sizeof(float)));
    std::uint16_t indices[Knot::stripLength];
    const std::size_t strips = Knot::stripCount(built);
    for (std::size_t k = 0; k < strips; ++k) {
        Knot::stripIndices(k, indices);
        // GL reads client indices before the call returns, so the same array can be refilled for
        // the next strip.
        glDrawElements(GL_TRIANGLE_STRIP, GLsizei(Knot::stripLength), GL_UNSIGNED_SHORT, indices);
    }
}

void KnotNode::drawScene(SceneState& state) {
    if ((state.mode & SceneState::InitPass) != 0 || !shaders_ || !shaders_->program)
        return;
    const Util::ScopedProgram program(shaders_->program->id());
    const Util::ScopedActiveTexture activeUnit(glStateCache.activeTexture);
    const Texture2dBindingsGuard bindings;
    bindTextures(*shaders_);
    if (!isEvaluated()) {
        rebuild();
        // Set even if rebuild returned early without a buffer or a mapping, so later draws do not
        // try again until the flag is cleared.
        setEvaluated(true);
    }
    drawTube();
}

void registerKnotNode(NodeRegistry& registry) {
    registerNodeClasses<KnotNode>(registry);
}

} // namespace Kyed::Effect
