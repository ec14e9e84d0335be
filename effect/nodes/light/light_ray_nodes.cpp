/*
 * Draws the rays of one light as a stack of slices added onto the picture: VariancePointRayNode
 * with discs through a point light's sphere, SpotProjectorRayNode with sections of a frustum. Both
 * compile the chosen falloff into their program as a definition line and look up their light anew
 * at each draw. The point node builds its program in init and when the falloff changes, the spot
 * node inside drawScene, once the light's kind is known. GL state is held by scope objects whose
 * order of declaration matters, because they are destroyed in reverse. Uniforms may be set only
 * after AdditiveSliceState has made the program current.
 */
#include "effect/nodes/light/light_ray_nodes.h"

#include "base/data_bank.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_state.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/clip_volume.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/volume_slices.h"
#include "effect/nodes/light/light_ray_geometry.h"
#include "effect/nodes/light/older_layouts.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <cmath>
#include <string>

namespace Kyed::Effect {

namespace {

using Capability = GlStateCache::Capability;
using Point = VariancePointRayNodeSlots;
using Spot = SpotProjectorRayNodeSlots;

// The values are indices into pointFalloffLines, so the two must keep the same order. drawScene
// also relies on 2 being the square falloff.
const EnumChoice pointFalloffs[] = {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, ""},
                                    {5, ""}, {6, ""}, {7, ""}, {0, nullptr}};
// Indices into spotFalloffLines. A falloff can have another number here than in the point table:
// FALLOFF_LINEAR_3 is 5 there and 3 here. fadesOut relies on 5 being the falloff that takes a
// power.
const EnumChoice spotFalloffs[] = {{0, ""}, {1, ""}, {2, ""}, {3, ""},
                                   {4, ""}, {5, ""}, {0, nullptr}};
const EnumChoice sliceParities[] = {{0, ""}, {1, ""}, {2, ""}, {0, nullptr}};

const char* const pointFalloffLines[] = {
    "#define FALLOFF_CONSTANT", "#define FALLOFF_LINEAR",   "#define FALLOFF_SQUARE",
    "#define FALLOFF_SQRT",     "#define FALLOFF_LINEAR_2", "#define FALLOFF_LINEAR_3",
    "#define FALLOFF_LINEAR_4", "#define FALLOFF_LINEAR_X"};
const char* const spotFalloffLines[] = {"#define FALLOFF_CONSTANT", "#define FALLOFF_LINEAR",
                                        "#define FALLOFF_LINEAR_2", "#define FALLOFF_LINEAR_3",
                                        "#define FALLOFF_LINEAR_4", "#define FALLOFF_LINEAR_X"};

// The falloff value's line of the table, or null outside it.
template <std::size_t N>
const char* falloffLine(const char* const (&lines)[N], std::int32_t falloff) {
    return falloff >= 0 && std::size_t(falloff) < N ? lines[falloff] : nullptr;
}

// The program file loaded with the definition line (none when null) as the data bank's
// definition text; not cached, the same file giving other programs under other definitions.
std::shared_ptr<Ky::Program> loadRayProgram(const char* file, const char* defineLine) {
    // A null line leaves the text empty, so the program is built without a falloff definition. The
    // string is declared before the bank and therefore outlives it.
    const std::string defines = defineLine != nullptr ? std::string(defineLine) + "\n" : "";
    DataBank bank(defines.c_str(), long(defines.size()));
    return Ky::Program::load(file, false, false, bank);
}

// Sets a sampler to a texture unit while the program is current, when the program has it.
void setSampler(Ky::Program& program, const char* name, int unit) {
    const std::int32_t location = program.uniformLocation(name, false);
    if (location >= 0)
        glUniform1i(location, unit);
}

// Depth writes for a scope.
class ScopedDepthMask {
public:
    explicit ScopedDepthMask(bool on) : saved_(glStateCache.isDepthMaskEnabled()) {
        glStateCache.setDepthMask(on);
    }
    ~ScopedDepthMask() { glStateCache.setDepthMask(saved_); }
    ScopedDepthMask(const ScopedDepthMask&) = delete;
    ScopedDepthMask& operator=(const ScopedDepthMask&) = delete;

private:
    bool saved_;
};

// The model-view matrix pushed and loaded with the identity for a scope: the slices are placed
// in eye space.
class EyeSpaceModelview {
public:
    EyeSpaceModelview() {
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~EyeSpaceModelview() {
        // Selected again because code within the scope may have changed the matrix mode, and
        // glPopMatrix acts on whichever stack is current.
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    EyeSpaceModelview(const EyeSpaceModelview&) = delete;
    EyeSpaceModelview& operator=(const EyeSpaceModelview&) = delete;

private:
    // As a member it is constructed before the push and destroyed after the pop, so the mode it
    // guards spans both.
    Util::ScopedMatrixMode mode_;
};

// The additive drawing state both nodes draw their slices with: blend function (one, one), which
// stays; blending on, depth writes and face culling off, the program current; the rest restored.
class AdditiveSliceState {
public:
    explicit AdditiveSliceState(std::uint32_t program)
        : blend_(Capability::Blend, true), depthWrites_(false),
          cullFace_(Capability::CullFace, false), program_(program) {}

private:
    // An empty type whose constructor does the work, so that the blend function is set in member
    // order, before blending is switched on. It has no destructor, which is why the function stays
    // after the scope.
    struct AddingBlendFunction {
        AddingBlendFunction() { glStateCache.setBlendFunc(GL_ONE, GL_ONE); }
    };

    AddingBlendFunction blendFunction_;
    Util::ScopedCapability blend_;
    ScopedDepthMask depthWrites_;
    Util::ScopedCapability cullFace_;
    Util::ScopedProgram program_;
};

// One texture target's binding on one unit for a scope (the unit is left selected; the caller
// keeps the active unit).
class UnitTextureBinding {
public:
    // The old binding is read in the initialiser list, before the body replaces it. Callers
    // declare their ScopedActiveTexture first, so that it is destroyed after this object has
    // selected the unit once more.
    UnitTextureBinding(std::uint32_t unit, GlStateCache::TextureTarget target, std::uint32_t name)
        : unit_(unit), target_(target), saved_(glStateCache.textureBindingAtUnit(unit, target)) {
        glStateCache.bindTargetTextureAtUnit(unit, target, name);
    }
    ~UnitTextureBinding() { glStateCache.bindTargetTextureAtUnit(unit_, target_, saved_); }
    UnitTextureBinding(const UnitTextureBinding&) = delete;
    UnitTextureBinding& operator=(const UnitTextureBinding&) = delete;

private:
    std::uint32_t unit_;
    GlStateCache::TextureTarget target_;
    std::uint32_t saved_;
};

// Name 0 for a null pointer, so that binding it clears the unit instead of leaving an earlier
// texture there.
std::uint32_t nameOf(const std::shared_ptr<Ky::Texture>& texture) {
    return texture ? texture->id() : 0;
}

// Whether a spot's rays have the colour 0 at the far distance and beyond: the falloff reaches 0
// there (a power above 0 for the falloff of that power), the cone's factor (the cosine to the
// power of the spot exponent) is at most 1 and the energy times the light's colour is finite.
bool fadesOut(const SceneSource::LightState& light, float energy, std::int32_t falloff,
              float power) {
    constexpr std::int32_t falloffOfPower = 5;
    const Kyen::Rgba c = light.color();
    const bool finite = std::isfinite(energy * c.r) && std::isfinite(energy * c.g) &&
                        std::isfinite(energy * c.b) && std::isfinite(energy * c.a);
    // A NaN exponent fails its comparison, as does a NaN power under falloff 5. A false result
    // only leaves the sphere out of spotRayBounds, so doubt costs some drawing and never a lit
    // point.
    return finite && light.spotExponent() >= 0 && (falloff != falloffOfPower || power > 0);
}

void setUniform(std::int32_t location, float value) {
    if (location >= 0)
        glUniform1f(location, value);
}

} // namespace

// ---- VariancePointRayNode ----

VariancePointRayNode::VariancePointRayNode() {
    typedStaticProp<Point::lightIndex>()->init("", 0);
    typedStaticProp<Point::segments>()->init("", 3, 128, 16);
    typedStaticProp<Point::falloff>()->init("", pointFalloffs, 4);
    typedDynamicProp<Point::intensity>()->init("", 1.0f);
    typedDynamicProp<Point::radius>()->init("", 1.0f);
    typedDynamicProp<Point::power>()->init("", 2.0f);
    typedDynamicProp<Point::slices>()->init("", 1, 4096, 32);
    typedDynamicProp<Point::sliceParity>()->init("", sliceParities, 0);
}

VariancePointRayNode::~VariancePointRayNode() = default;

void VariancePointRayNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= 1) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // Version 0 data holds the properties in this order, which is not the constructor's, and has
    // no slice parity. That keeps its starting value 0, under which 32 stored slices are drawn as
    // 31.
    readEachProp(reader, {typedStaticProp<Point::lightIndex>(), typedDynamicProp<Point::slices>(),
                          typedStaticProp<Point::segments>(), typedStaticProp<Point::falloff>(),
                          typedDynamicProp<Point::intensity>(), typedDynamicProp<Point::radius>(),
                          typedDynamicProp<Point::power>()});
}

void VariancePointRayNode::init() {
    buildProgram();
}

void VariancePointRayNode::createResources() {
    buildFan();
}

void VariancePointRayNode::releaseResources() {
    fan_.reset();
}

// The fan is rebuilt only while resources exist, since createResources builds it from the current
// value anyway. The program doesn't wait for them, as init builds it and releaseResources leaves
// it alone.
void VariancePointRayNode::staticPropChanged(StaticProperty* property) {
    if (property == typedStaticProp<Point::segments>()) {
        if (hasResources())
            buildFan();
    } else if (property == typedStaticProp<Point::falloff>()) {
        buildProgram();
    }
}

void VariancePointRayNode::buildProgram() {
    // Cleared first and stored last, so an exception on the way leaves no program rather than one
    // with another program's locations.
    program_.reset();
    locations_ = {};
    std::shared_ptr<Ky::Program> program = loadRayProgram(
        "ray-pt-variance.mf",
        falloffLine(pointFalloffLines, typedStaticProp<Point::falloff>()->value()));
    {
        // glUniform1i acts on the current program. Sampler units stay with the program, so setting
        // them once here is enough, as long as unit 0 matches the cube binding in drawScene.
        const Util::ScopedProgram current(program->id());
        setSampler(*program, "lt_variance_map", 0);
    }
    locations_.position = program->uniformLocation("lt_position", false);
    locations_.color = program->uniformLocation("lt_color", false);
    locations_.minPMax = program->uniformLocation("lt_min_p_max", false);
    locations_.minVariance = program->uniformLocation("lt_min_variance", false);
    locations_.power = program->uniformLocation("power", false);
    locations_.invRadius = program->uniformLocation("inv_radius", false);
    program_ = std::move(program);
}

void VariancePointRayNode::buildFan() {
    fan_.reset();
    const std::int32_t segments = typedStaticProp<Point::segments>()->value();
    if (segments < 1)
        return;
    // The centre plus segments + 1 rim vertices, two floats each: 16 segments take 18 * 2 * 4 =
    // 144 bytes, exactly what unitFanVertices writes.
    const std::uint64_t size = std::uint64_t(segments + 2) * 2 * sizeof(float);
    std::shared_ptr<Ky::HwBuffer> fan =
        Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
    if (!fan || fan->id() == 0)
        return;
    {
        // The block ends the mapping before the buffer is kept, since GL can't draw from a buffer
        // that is still mapped.
        Ky::BufferMapping mapping(fan, GL_WRITE_ONLY);
        if (mapping.data() == nullptr)
            return;
        unitFanVertices(segments, static_cast<float*>(mapping.data()));
    }
    // Set together, so that the vertex count in drawScene fits this buffer and not a property
    // value changed since. On the early returns above, fan_ stays null and drawScene draws
    // nothing.
    fan_ = std::move(fan);
    fanSegments_ = segments;
}

void VariancePointRayNode::drawScene(SceneState& state) {
    if ((state.mode & SceneState::NormalPass) == 0 || !fan_ || fan_->id() == 0)
        return;
    const float r = typedDynamicProp<Point::radius>()->value();
    // The negated test also refuses NaN. Zero must go too, because the inverse of r is sent to the
    // shader.
    if (!(r > 0) || !std::isfinite(r))
        return;
    const int slot =
        rayLightSlot(state, isPointRayCandidate, typedStaticProp<Point::lightIndex>()->value());
    if (slot < 0)
        return;
    const SceneSource::LightState& light = *state.lights[slot];
    const std::shared_ptr<Ky::Texture> map = light.varianceMap();
    if (map && map->target() != GL_TEXTURE_CUBE_MAP)
        return; // a variance projector: its 2D map never goes to the cube target
    const Kyen::Vec3 p = light.position();
    // The box round the light's sphere in eye space. It holds the whole sphere, so a light is
    // skipped only when none of its slices could show.
    const float low[4] = {p.x - r, p.y - r, p.z - r, 1};
    const float high[4] = {p.x + r, p.y + r, p.z + r, 1};
    if (!Util::boxInClipVolume(low, high, state.projection))
        return;
    const std::int32_t k = sliceCountForParity(typedDynamicProp<Point::slices>()->value(),
                                               typedDynamicProp<Point::sliceParity>()->value());
    if (k < 1)
        return;

    const BufferBindingGuard fan(fan_);
    // With the fan bound, the null pointer is offset 0 in that buffer; 8 bytes is one (x, y) pair.
    glVertexPointer(2, GL_FLOAT, 8, nullptr);
    const AdditiveSliceState additive(program_ ? program_->id() : 0);
    const Util::ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
    // Declared before the texture binding, so that it is destroyed after it: restoring the binding
    // selects unit 0 again.
    const Util::ScopedActiveTexture entryUnit(glStateCache.activeTexture);
    const UnitTextureBinding cube(0, GlStateCache::TextureTarget::TextureCube, nameOf(map));

    if (locations_.position >= 0)
        glUniform3f(locations_.position, p.x, p.y, p.z);
    setUniform(locations_.minPMax, light.minPMax());
    setUniform(locations_.minVariance, light.minVariance());
    setUniform(locations_.power, typedDynamicProp<Point::power>()->value());
    // Each slice adds an equal share, so more slices make the rays finer and not brighter: energy
    // 2 at intensity 1 over 31 slices gives 0.0645. A negative product still adds light, its sign
    // being dropped.
    const float v =
        std::fabs(light.energy() * typedDynamicProp<Point::intensity>()->value() / float(k));
    const Kyen::Rgba c = light.color();
    if (locations_.color >= 0)
        glUniform4f(locations_.color, v * c.r, v * c.g, v * c.b, v * c.a);
    // The square falloff gets the inverse of the squared radius: r = 4 sends 0.0625, where the
    // others get 0.25.
    const bool square = typedStaticProp<Point::falloff>()->value() == 2;
    setUniform(locations_.invRadius, square ? 1 / (r * r) : 1 / r);

    const EyeSpaceModelview eyeSpace;
    // k slices split the diameter into k + 1 gaps, which leaves out the two poles, where the
    // circle has no area. For r = 1 and k = 3 the step is 0.5, z runs -0.5, 0, 0.5 and q is 0.866,
    // 1, 0.866. An odd count puts one slice through the centre.
    const float step = 2 * r / float(k + 1);
    float z = step - r;
    for (std::int32_t i = 0; i < k; ++i) {
        glPushMatrix();
        // The matrices place the discs round the eye's origin; the light's position reaches the
        // program only as lt_position.
        glTranslatef(0, 0, z);
        // The radius of the sphere's section at z. The lower limit of 0 keeps rounding near the
        // poles from giving the root of a negative number.
        const float q = std::sqrt(std::fmax(r * r - z * z, 0.0f));
        glScalef(q, q, q);
        glDrawArrays(GL_TRIANGLE_FAN, 0, fanSegments_ + 2);
        glPopMatrix();
        z += step;
    }
}

// ---- SpotProjectorRayNode ----

SpotProjectorRayNode::SpotProjectorRayNode() {
    typedStaticProp<Spot::lightIndex>()->init("", 0);
    typedStaticProp<Spot::slices>()->init("", 2, 8192, 128);
    typedStaticProp<Spot::falloff>()->init("", spotFalloffs, 2);
    typedStaticProp<Spot::showFrustum>()->init("", false);
    typedDynamicProp<Spot::shadowed>()->init("", true);
    typedDynamicProp<Spot::intensity>()->init("", 1.0f);
    typedDynamicProp<Spot::nearDistance>()->init("", 0.0f);
    typedDynamicProp<Spot::farDistance>()->init("", 1.0f);
    typedDynamicProp<Spot::power>()->init("", 2.0f);
}

SpotProjectorRayNode::~SpotProjectorRayNode() = default;

void SpotProjectorRayNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= 1) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // Version 0 data lacks the shadowed property, which then keeps its starting value true.
    readEachProp(reader, {typedStaticProp<Spot::lightIndex>(), typedStaticProp<Spot::slices>(),
                          typedStaticProp<Spot::falloff>(), typedStaticProp<Spot::showFrustum>(),
                          typedDynamicProp<Spot::intensity>(),
                          typedDynamicProp<Spot::nearDistance>(),
                          typedDynamicProp<Spot::farDistance>(), typedDynamicProp<Spot::power>()});
}

std::int32_t SpotProjectorRayNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                               std::unique_ptr<TimeBlock>& block) {
    std::uint32_t index = storedIndex;
    // Version 0 numbers the dynamic properties without shadowed, so a stored index has to be
    // translated before the base class uses it. In the list passed here, 0 stands for intensity
    // and 3 for power.
    if (version == 0)
        index = currentPropIndex(storedIndex, {Spot::intensity, Spot::nearDistance,
                                               Spot::farDistance, Spot::power},
                                 dynamicPropCount());
    return NodeImpl::createBlock(index, version, block);
}

// shadowed decides first: without it, the light's kind of map makes no difference to the file. A
// shadowed light with both maps uses the variance program.
const char* SpotProjectorRayNode::programFile(const Configuration& configuration) {
    if (!configuration.shadowed)
        return configuration.spot ? "ray-spot-plain.mf" : "ray-projector-plain.mf";
    if (configuration.variance)
        return configuration.spot ? "ray-spot-variance.mf" : "ray-projector-variance.mf";
    return configuration.spot ? "ray-spot.mf" : "ray-projector.mf";
}

void SpotProjectorRayNode::buildProgram(const Configuration& configuration) {
    program_.reset();
    locations_ = {};
    std::shared_ptr<Ky::Program> program = loadRayProgram(
        programFile(configuration), falloffLine(spotFalloffLines, configuration.falloff));
    {
        const Util::ScopedProgram current(program->id());
        setSampler(*program, "lt_shadow_map", 0);
        setSampler(*program, "lt_projector_image", 1);
    }
    locations_.energy = program->uniformLocation("energy", false);
    // The strength goes into whichever of the two names the program has; draw sends four
    // components for a spot and one for a projector.
    if (locations_.energy < 0)
        locations_.energy = program->uniformLocation("color", false);
    locations_.position = program->uniformLocation("lt_position", false);
    locations_.shadowPre = program->uniformLocation("lt_shadow_pre", false);
    locations_.minPMax = program->uniformLocation("lt_min_p_max", false);
    locations_.minVariance = program->uniformLocation("lt_min_variance", false);
    locations_.spotDirection = program->uniformLocation("lt_spot_direction", false);
    locations_.spotCosCutoff = program->uniformLocation("lt_spot_cos_cutoff", false);
    locations_.spotExponent = program->uniformLocation("lt_spot_exponent", false);
    locations_.power = program->uniformLocation("power", false);
    locations_.invRadius = program->uniformLocation("inv_radius", false);
    program_ = std::move(program);
    // Recorded only once the program is complete. If the build throws, program_ is still null and
    // the next drawScene tries again.
    builtFor_ = configuration;
}

void SpotProjectorRayNode::drawScene(SceneState& state) {
    const int slot = rayLightSlot(state, isSpotProjectorRayCandidate,
                                  typedStaticProp<Spot::lightIndex>()->value());
    if (slot < 0)
        return;
    const SceneSource::LightState& light = *state.lights[slot];
    const Configuration configuration{typedDynamicProp<Spot::shadowed>()->value(),
                                      light.hasVarianceMap(), light.lightType() == 2,
                                      typedStaticProp<Spot::falloff>()->value()};
    // Built here because the kind of light and its maps are known only once a slot is chosen, and
    // may differ from the last draw. It comes before the pass test, so a pass that draws nothing
    // still prepares the program.
    if (!program_ || !(configuration == builtFor_))
        buildProgram(configuration);
    if ((state.mode & SceneState::NormalPass) == 0)
        return;
    const float n = typedDynamicProp<Spot::nearDistance>()->value();
    const float f = typedDynamicProp<Spot::farDistance>()->value();
    // Refuses NaN as well as an empty or reversed range.
    if (!(n < f))
        return;
    float corners[24];
    if (!lightFrustumCorners(light, n, f, corners) ||
        !Util::pointsInClipVolume(corners, 8, state.projection))
        return;
    draw(light, state, corners);
}

void SpotProjectorRayNode::draw(const SceneSource::LightState& light, SceneState&,
                                const float corners[24]) {
    const EyeSpaceModelview eyeSpace;
    // The corners and the index arrays below are in client memory. With a buffer bound, GL would
    // take their pointers for offsets into it.
    const BufferBindingGuard noArrayBuffer(GL_ARRAY_BUFFER, 0);
    const BufferBindingGuard noElementBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (typedStaticProp<Spot::showFrustum>()->value()) {
        static const GLubyte nearRing[] = {0, 1, 2, 3};
        static const GLubyte farRing[] = {4, 5, 6, 7};
        // Joins each near corner i to far corner i + 4, the order in which lightFrustumCorners
        // writes them.
        static const GLubyte edges[] = {0, 4, 1, 5, 2, 6, 3, 7};
        const Util::ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
        // Lets the outline show through the scene's geometry. The lines are drawn before
        // AdditiveSliceState exists, so neither its program nor its blending applies to them.
        const Util::ScopedCapability noDepthTest(Capability::DepthTest, false);
        glVertexPointer(3, GL_FLOAT, 12, corners);
        glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_BYTE, nearRing);
        glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_BYTE, farRing);
        glDrawElements(GL_LINES, 8, GL_UNSIGNED_BYTE, edges);
    }

    const AdditiveSliceState additive(program_ ? program_->id() : 0);
    // Taken from builtFor_, so that the map and the uniforms fit the program that drawScene has
    // just made sure of.
    const bool varianceProgram = builtFor_.shadowed && builtFor_.variance;
    const bool spot = builtFor_.spot;
    const Util::ScopedActiveTexture entryUnit(glStateCache.activeTexture);
    const UnitTextureBinding map(0, GlStateCache::TextureTarget::Texture2d,
                                 nameOf(varianceProgram ? light.varianceMap() : light.depthMap()));
    // For a spot the unit's present texture is bound again, which leaves it as it was while one
    // guard serves both kinds of light.
    const UnitTextureBinding image(1, GlStateCache::TextureTarget::Texture2d,
                                   spot ? glStateCache.textureBindingAtUnit(
                                              1, GlStateCache::TextureTarget::Texture2d)
                                        : nameOf(light.projectorImage()));

    const Kyen::Vec3 p = light.position();
    if (locations_.position >= 0)
        glUniform3f(locations_.position, p.x, p.y, p.z);
    const float f = typedDynamicProp<Spot::farDistance>()->value();
    setUniform(locations_.invRadius, 1 / f);
    const float* shadowMatrix = light.shadowPreMatrix();
    if (locations_.shadowPre >= 0 && shadowMatrix != nullptr)
        glUniformMatrix4fv(locations_.shadowPre, 1, GL_FALSE, shadowMatrix);
    if (varianceProgram) {
        setUniform(locations_.minPMax, light.minPMax());
        setUniform(locations_.minVariance, light.minVariance());
    }
    const std::int32_t slices = typedStaticProp<Spot::slices>()->value();
    const float v = std::fabs(light.energy() * typedDynamicProp<Spot::intensity>()->value() /
                              float(slices));
    if (spot) {
        const Kyen::Rgba c = light.color();
        if (locations_.energy >= 0)
            glUniform4f(locations_.energy, v * c.r, v * c.g, v * c.b, v * c.a);
        // Reversed but not normalised. spotRayBounds allows for that by dividing the cut-off by
        // the length, so the two must stay in step.
        const Kyen::Vec3 d = light.spotDirection();
        if (locations_.spotDirection >= 0)
            glUniform3f(locations_.spotDirection, -d.x, -d.y, -d.z);
        setUniform(locations_.spotCosCutoff, light.spotCosCutoff());
        setUniform(locations_.spotExponent, light.spotExponent());
    } else {
        setUniform(locations_.energy, v);
    }
    const float power = typedDynamicProp<Spot::power>()->value();
    setUniform(locations_.power, power);
    // Cut only where the frustum is the pyramid round the cone: elsewhere the cut would move the
    // edges of lit sections.
    const bool cut = cutSlices_ && frameHoldsCone(light);
    // The reach is the far distance that invRadius was made from, and v and power are the values
    // just sent as uniforms, so the bounds describe what this draw shades.
    const Util::SliceBounds bounds =
        cut ? spotRayBounds(light, f, fadesOut(light, v, builtFor_.falloff, power))
            : Util::SliceBounds{};
    Util::drawVolumeSlices(corners, slices, cut ? &bounds : nullptr);
}

void registerVariancePointRayNode(NodeRegistry& registry) {
    registerNodeClass<VariancePointRayNode>(registry);
}

void registerSpotProjectorRayNode(NodeRegistry& registry) {
    registerNodeClass<SpotProjectorRayNode>(registry);
}

} // namespace Kyed::Effect
