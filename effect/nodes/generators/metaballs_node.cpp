/*
 * Keeps a metaball object's settings and its balls as properties, copies them into a field at each
 * visible draw and has the field draw its positive and negative surfaces with the shaders of two
 * sinks. The ball count decides how many properties there are, so it must be set, by the
 * constructor or readData, before readProps runs. init then gives the field its resolution and
 * balls. Thresholds and magnitudes are kept as signed roots and squared on their way into the
 * field. Drawing is done in the field's grid units, under a scaled modelview that is put back
 * afterwards.
 */
#include "effect/nodes/generators/metaballs_node.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/nodes/generators/metaballs_pool.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

namespace Kyed::Effect {

namespace {

// The field modes in the order of the choice list: plain falloff, attenuated falloff, wave,
// attenuated wave.
const EnumChoice fieldModes[] = {{0, ""}, {2, ""}, {1, ""}, {3, ""}, {0, nullptr}};

constexpr float defaultSize = 1.0f;
constexpr float defaultPositiveRoot = 0.5f;
constexpr float defaultNegativeRoot = -0.5f;
constexpr float defaultMagnitude = 1.0f;
constexpr float defaultAttenuation = 1.0f;
constexpr float defaultPeriod = 0.025f;

// Indexed by BallProps, which is also the order of each ball's properties in ballProps_.
const char* const ballPropNames[MetaBallsNode::propsPerBall] = {
    "Ball %1% Magnitude", "Ball %1% Attenuation", "Ball %1% Period", "Ball %1% Position"};

// Keeps NaN and infinity out of the field: a NaN magnitude in one ball would make every sample of
// the sum NaN.
float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// x x |x|: the square with the sign of x.
float signedSquare(float x) {
    return x * std::fabs(x);
}

// sqrt(x) for x >= 0, -sqrt(-x) below.
float signedRoot(float x) {
    return x >= 0 ? std::sqrt(x) : -std::sqrt(-x);
}

void readMetaBallsProp(StaticProperty& property, DemoReader& reader) {
    property.read(reader);
    reader.check();
}

// An octahedron of radius 1 for the sample overlay.
const GLfloat octahedronVertices[][3] = {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0},
                                         {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};
// Four faces round the vertex at z = -1, then four round the one at z = 1, wound anticlockwise as
// seen from outside.
const GLubyte octahedronIndices[] = {0, 1, 4, 0, 2, 1, 0, 3, 2, 0, 4, 3,
                                     1, 2, 5, 2, 3, 5, 3, 4, 5, 4, 1, 5};
// Eight points round the unit circle in the xy plane for the reach overlay.
const GLfloat circleVertices[][2] = {{-1, 0}, {-0.707f, 0.707f}, {0, 1},  {0.707f, 0.707f},
                                     {1, 0},  {0.707f, -0.707f}, {0, -1}, {-0.707f, -0.707f}};

// Client vertex arrays: no array or element-array buffer bound, the vertex array on; everything
// set back at the end of the scope.
class ClientArrayScope {
public:
    ClientArrayScope() = default;
    ClientArrayScope(const ClientArrayScope&) = delete;
    ClientArrayScope& operator=(const ClientArrayScope&) = delete;

private:
    // With a buffer bound, GL would take the array and index pointers as byte offsets into it and
    // not as addresses in client memory.
    BufferBindingGuard arrayBuffer_{GL_ARRAY_BUFFER, 0};
    BufferBindingGuard elementBuffer_{GL_ELEMENT_ARRAY_BUFFER, 0};
    Util::ScopedClientArray vertexArray_{GlStateCache::ClientArray::VertexArray, true};
};

} // namespace

MetaBallsNode::MetaBallsNode(unsigned ballCount) {
    typedInput<MetaBallsNodeSlots::shaders>()->configure("", 0, 2, 0);
    staticSetting<MetaBallsNodeSlots::resolutionX>().init("", 2, 256, 16);
    staticSetting<MetaBallsNodeSlots::resolutionY>().init("", 2, 256, 16);
    staticSetting<MetaBallsNodeSlots::resolutionZ>().init("", 2, 256, 16);
    staticSetting<MetaBallsNodeSlots::positiveSurface>().init("", true);
    staticSetting<MetaBallsNodeSlots::negativeSurface>().init("", false);
    staticSetting<MetaBallsNodeSlots::gridOverlay>().init("", false);
    staticSetting<MetaBallsNodeSlots::samplesOverlay>().init("", false);
    staticSetting<MetaBallsNodeSlots::reachOverlay>().init("", false);
    staticSetting<MetaBallsNodeSlots::positiveTwoSided>().init("", false);
    staticSetting<MetaBallsNodeSlots::negativeTwoSided>().init("", false);
    setting<MetaBallsNodeSlots::mode>().init("", fieldModes, 2);
    setting<MetaBallsNodeSlots::size>().init("", defaultSize);
    setting<MetaBallsNodeSlots::positiveRoot>().init("", defaultPositiveRoot);
    setting<MetaBallsNodeSlots::negativeRoot>().init("", defaultNegativeRoot);
    // Only the low eight bits count, since writeData stores the number in one byte: 256 would give
    // a node without balls.
    setBallCount(ballCount & 0xffu);
}

MetaBallsNode::~MetaBallsNode() {
    MetaBallsPool::shutdown(field_);
}

// Drops the properties of all balls and makes new ones with default values, so references got from
// the ball accessors must not be kept across a call. The field's own balls are not touched; init
// adds those.
void MetaBallsNode::setBallCount(unsigned count) {
    ballProps_.clear();
    ballProps_.reserve(std::size_t(count) * propsPerBall);
    for (unsigned i = 0; i < count; ++i) {
        const float defaults[] = {defaultMagnitude, defaultAttenuation, defaultPeriod};
        // Both arrays are indexed by the enumerator, so magnitude, attenuation and period have to
        // stay 0, 1 and 2, with position after them.
        for (std::uint32_t prop = MetaBallsNodeSlots::magnitude; prop <= MetaBallsNodeSlots::period;
             ++prop) {
            auto made = std::make_unique<FloatProp>();
            made->init(nameFromFormat(ballPropNames[prop], i).c_str(), defaults[prop]);
            ballProps_.push_back(std::move(made));
        }
        auto position = std::make_unique<VectorProp<3>>();
        position->init(nameFromFormat(ballPropNames[MetaBallsNodeSlots::position], i).c_str(),
                       0.0f);
        ballProps_.push_back(std::move(position));
    }
}

DynamicProperty& MetaBallsNode::ballProp(std::uint32_t ball,
                                         MetaBallsNodeSlots::BallProps prop) const {
    // The properties lie ball after ball, four to each: the position of ball 2 is at 2 x 4 + 3 =
    // 11. The index is not checked.
    return *ballProps_[std::size_t(ball) * propsPerBall + prop];
}

FloatProp& MetaBallsNode::ballMagnitude(std::uint32_t ball) const {
    // The casts in this and the next three accessors rely on the types setBallCount creates: three
    // FloatProps, then a VectorProp<3>.
    return static_cast<FloatProp&>(ballProp(ball, MetaBallsNodeSlots::magnitude));
}

FloatProp& MetaBallsNode::ballAttenuation(std::uint32_t ball) const {
    return static_cast<FloatProp&>(ballProp(ball, MetaBallsNodeSlots::attenuation));
}

FloatProp& MetaBallsNode::ballPeriod(std::uint32_t ball) const {
    return static_cast<FloatProp&>(ballProp(ball, MetaBallsNodeSlots::period));
}

VectorProp<3>& MetaBallsNode::ballPosition(std::uint32_t ball) const {
    return static_cast<VectorProp<3>&>(ballProp(ball, MetaBallsNodeSlots::position));
}

std::uint32_t MetaBallsNode::dynamicPropCount() const {
    return fixedDynamicProps + std::uint32_t(ballProps_.size());
}

// The fixed settings come first and the balls' properties follow them. i must be below
// dynamicPropCount(), as the lookup in ballProps_ is unchecked.
DynamicProperty* MetaBallsNode::dynamicProp(std::uint32_t i) {
    return i < fixedDynamicProps ? MetaBallsNodeBase::dynamicProp(i)
                                 : ballProps_[i - fixedDynamicProps].get();
}

void MetaBallsNode::writeData(DemoWriter& writer) {
    writer.write(std::uint8_t(ballCount()));
}

// Has to run before readProps, which for older records loops over the balls made here.
void MetaBallsNode::readData(DemoReader& reader, std::uint16_t) {
    std::uint8_t count = 0;
    reader.read(count);
    reader.check();
    setBallCount(count);
}

// Records of the current version are left to the base class. Older ones are read piece by piece in
// their stored order, and a property that the version lacks keeps the value it already has.
void MetaBallsNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        MetaBallsNodeBase::readProps(reader, version);
        return;
    }
    // Before version 3 the static settings ended at reachOverlay.
    const std::uint32_t statics = version >= 3 ? MetaBallsNodeSlots::negativeTwoSided + 1
                                               : MetaBallsNodeSlots::reachOverlay + 1;
    for (std::uint32_t i = 0; i < statics; ++i)
        readMetaBallsProp(*staticProp(i), reader);
    if (version >= 1)
        readMetaBallsProp(setting<MetaBallsNodeSlots::mode>(), reader);
    readMetaBallsProp(setting<MetaBallsNodeSlots::size>(), reader);
    readMetaBallsProp(setting<MetaBallsNodeSlots::positiveRoot>(), reader);
    readMetaBallsProp(setting<MetaBallsNodeSlots::negativeRoot>(), reader);
    // Older records hold the thresholds and magnitudes themselves.
    for (const MetaBallsNodeSlots::DynamicProps root :
         {MetaBallsNodeSlots::positiveRoot, MetaBallsNodeSlots::negativeRoot}) {
        // A stored threshold of 0.25 becomes a root of 0.5, which pushParameters squares to 0.25
        // again.
        auto& threshold = static_cast<FloatPropBase&>(*dynamicProp(root));
        threshold.setValue(signedRoot(threshold.value()));
    }
    for (std::uint32_t ball = 0; ball < ballCount(); ++ball) {
        readMetaBallsProp(ballMagnitude(ball), reader);
        if (version >= 2)
            readMetaBallsProp(ballAttenuation(ball), reader);
        if (version >= 1)
            readMetaBallsProp(ballPeriod(ball), reader);
        readMetaBallsProp(ballPosition(ball), reader);
        // Converted only after the read, and with its sign kept: -4 becomes -2, which signedSquare
        // turns back into -4.
        ballMagnitude(ball).setValue(signedRoot(ballMagnitude(ball).value()));
    }
}

void MetaBallsNode::init() {
    // A null property stands for all of them, so the resolution is set here whatever its value.
    staticPropChanged(nullptr);
    // Starts at the number of balls the field already has, so a second call adds only those that
    // are missing.
    for (std::size_t ball = field_.ballCount(); ball < ballCount(); ++ball) {
        MetaBalls::Ball made;
        const std::uint32_t i = std::uint32_t(ball);
        const auto& position = ballPosition(i).value();
        made.setPosition(position[0], position[1], position[2]);
        // Still the root and not its square; pushParameters overwrites all these values before
        // anything is drawn.
        made.setMagnitude(ballMagnitude(i).value());
        made.setAttenuation(ballAttenuation(i).value());
        made.setPeriod(ballPeriod(i).value());
        field_.addBall(made);
    }
}

void MetaBallsNode::createResources() {
    MetaBallsPool::acquire(field_);
}

void MetaBallsNode::releaseResources() {
    field_.release();
}

void MetaBallsNode::staticPropChanged(StaticProperty* property) {
    const bool resolution = property == nullptr ||
                            property == staticProp(MetaBallsNodeSlots::resolutionX) ||
                            property == staticProp(MetaBallsNodeSlots::resolutionY) ||
                            property == staticProp(MetaBallsNodeSlots::resolutionZ);
    if (!resolution)
        return;
    field_.setResolution(staticSetting<MetaBallsNodeSlots::resolutionX>().value(),
                         staticSetting<MetaBallsNodeSlots::resolutionY>().value(),
                         staticSetting<MetaBallsNodeSlots::resolutionZ>().value());
}

// The sign is dropped because a negative scale on all three axes would mirror the mesh and reverse
// its winding, on which face culling depends. A size of 0 passes through.
float MetaBallsNode::drawnSize() const {
    return std::fabs(finiteOr(typedDynamicProp<MetaBallsNodeSlots::size>()->value(), defaultSize));
}

void MetaBallsNode::pushParameters() {
    field_.setMode(setting<MetaBallsNodeSlots::mode>().value());
    const float positive =
        finiteOr(setting<MetaBallsNodeSlots::positiveRoot>().value(), defaultPositiveRoot);
    const float negative =
        finiteOr(setting<MetaBallsNodeSlots::negativeRoot>().value(), defaultNegativeRoot);
    // Squaring fixes the sides of zero whatever the signs of the roots: the positive threshold is
    // never below 0 and the negative one never above it.
    field_.setPositiveThreshold(positive * positive);
    field_.setNegativeThreshold(-(negative * negative));
    // The two counts can differ, as setBallCount changes only the properties and init only adds to
    // the field. The smaller one keeps both lookups in range.
    const std::size_t balls = std::min<std::size_t>(field_.ballCount(), ballCount());
    for (std::size_t ball = 0; ball < balls; ++ball) {
        const std::uint32_t i = std::uint32_t(ball);
        MetaBalls::Ball& target = field_.ball(ball);
        // A root of -0.5 gives a magnitude of -0.25, so a ball can still take away from the field.
        target.setMagnitude(signedSquare(finiteOr(ballMagnitude(i).value(), defaultMagnitude)));
        target.setAttenuation(finiteOr(ballAttenuation(i).value(), defaultAttenuation));
        target.setPeriod(finiteOr(ballPeriod(i).value(), defaultPeriod));
        const auto& position = ballPosition(i).value();
        target.setPosition(finiteOr(position[0], 0), finiteOr(position[1], 0),
                           finiteOr(position[2], 0));
    }
}

bool MetaBallsNode::drawsPositive() const {
    return typedStaticProp<MetaBallsNodeSlots::positiveSurface>()->value() &&
           typedInput<MetaBallsNodeSlots::shaders>()->sinkCount() >= 1;
}

// The negative surface uses sink 1 even when the positive one is switched off, so it needs two
// sinks and not just one.
bool MetaBallsNode::drawsNegative() const {
    return typedStaticProp<MetaBallsNodeSlots::negativeSurface>()->value() &&
           typedInput<MetaBallsNodeSlots::shaders>()->sinkCount() >= 2;
}

void MetaBallsNode::refreshShaders(const SceneState& state, std::uint32_t sink) {
    StatefulSceneShaderSink& shaders = typedInput<MetaBallsNodeSlots::shaders>()->typedSink(sink);
    if (!shaders.isStale(state))
        return;
    ShaderBank::Options options = shaders.requirements(state);
    // The mesh's normals are not unit length.
    options.setNormalize(true);
    shaders.bind(state, options);
}

void MetaBallsNode::drawScene(SceneState& state) {
    const bool positive = drawsPositive();
    const bool negative = drawsNegative();
    // Done ahead of the init pass's return, so that pass refreshes the shaders although it draws
    // nothing.
    if (positive)
        refreshShaders(state, 0);
    if (negative)
        refreshShaders(state, 1);
    if ((state.mode & SceneState::InitPass) != 0)
        return;

    field_.setSize(drawnSize());
    float saved[16];
    std::copy(state.modelview, state.modelview + 16, saved);
    // Read after setSize. Samples lie one unit apart in the field, and this factor takes those
    // units to the drawn size.
    const float s = field_.scale();
    multiplyRight(state.modelview, scaleMatrix(s, s, s));
    const Matrix4 clip =
        product(matrixFromArray(state.projection), matrixFromArray(state.modelview));
    // The test uses the scaled modelview, so the field's box is judged in its own units. The
    // parameters are pushed only when it passes, which spares an object out of view that work.
    if (field_.isVisible(clip.data())) {
        glLoadMatrixf(state.modelview);
        pushParameters();
        if (positive || negative)
            drawSurfaces(state);
        drawOverlays();
    }
    // Both copies of the matrix are put back, the one in the state and the one in GL, whether or
    // not anything was drawn.
    std::copy(saved, saved + 16, state.modelview);
    glLoadMatrixf(saved);
}

void MetaBallsNode::drawSurfaces(SceneState& state) {
    const TextureBindingsGuard bindings;
    // Asks for the value culling already has, so nothing changes yet; the scope is there to undo
    // what drawSurface sets for each surface.
    const Util::ScopedCapability culling(
        GlStateCache::Capability::CullFace,
        glStateCache.isEnabled(GlStateCache::Capability::CullFace));
    if (drawsPositive())
        drawSurface(state, 0, staticSetting<MetaBallsNodeSlots::positiveTwoSided>().value(), false);
    if (drawsNegative())
        drawSurface(state, 1, staticSetting<MetaBallsNodeSlots::negativeTwoSided>().value(), true);
}

void MetaBallsNode::drawSurface(SceneState& state, std::uint32_t sink, bool twoSided,
                                bool negative) {
    StatefulSceneShaderSink& shaders = typedInput<MetaBallsNodeSlots::shaders>()->typedSink(sink);
    // Leaves before culling is changed or the field is asked to build a surface.
    if (shaders.setupUniforms(state, 0, nullptr) == StatefulSceneShaderSink::noUnit)
        return;
    glStateCache.setEnabled(GlStateCache::Capability::CullFace, !twoSided);
    const std::shared_ptr<Ky::Program> program = shaders.program(state);
    if (negative)
        field_.drawNegative(program);
    else
        field_.drawPositive(program);
}

void MetaBallsNode::drawOverlays() {
    const bool grid = staticSetting<MetaBallsNodeSlots::gridOverlay>().value();
    const bool samples = staticSetting<MetaBallsNodeSlots::samplesOverlay>().value();
    const bool reach = staticSetting<MetaBallsNodeSlots::reachOverlay>().value();
    if (!grid && !samples && !reach)
        return;
    const Util::ScopedCapability lighting(GlStateCache::Capability::Lighting, false);
    // Without the depth test the overlays show through the surfaces drawn before them.
    const Util::ScopedCapability depthTest(GlStateCache::Capability::DepthTest, false);
    if (grid)
        drawGrid();
    if (samples)
        drawSamples();
    if (reach)
        drawBalls();
}

void MetaBallsNode::drawGrid() const {
    // A row of nx cells is one border cell and then samples 0 to nx - 2, so with 18 cells the box
    // runs from 0 to 16.
    const GLint x = field_.nx() - 2;
    const GLint y = field_.ny() - 2;
    const GLint z = field_.nz() - 2;
    const GLint corners[4][2] = {{0, 0}, {x, 0}, {x, y}, {0, y}};
    for (const GLint depth : {0, z}) {
        glBegin(GL_LINE_LOOP);
        for (const auto& corner : corners)
            glVertex3i(corner[0], corner[1], depth);
        glEnd();
    }
    glBegin(GL_LINES);
    for (const auto& corner : corners) {
        glVertex3i(corner[0], corner[1], 0);
        glVertex3i(corner[0], corner[1], z);
    }
    glEnd();
}

void MetaBallsNode::drawSamples() {
    float largest = 0;
    for (std::size_t ball = 0; ball < field_.ballCount(); ++ball) {
        const float magnitude = std::fabs(field_.ball(ball).magnitude());
        if (magnitude > largest)
            largest = magnitude;
    }
    // With no magnitude above 0 there is nothing to scale by, and the division below would be by
    // 0.
    if (!(largest > 0))
        return;
    // The overlay can be on while both surfaces are off, when no surface build has sampled the
    // field.
    field_.prepareSamples();
    const ClientArrayScope arrays;
    glVertexPointer(3, GL_FLOAT, 0, octahedronVertices);
    const float toScale = 0.5f / largest;
    for (int z = 0; z <= field_.nz() - 2; ++z) {
        for (int y = 0; y <= field_.ny() - 2; ++y) {
            for (int x = 0; x <= field_.nx() - 2; ++x) {
                // With a largest magnitude of 4, a sample of 2 gets radius 0.25 and one of 4 gets
                // 0.5. Overlapping balls can sum to more, so the radius is capped at 0.5, where
                // neighbouring octahedra just touch.
                const float s = std::min(0.5f, std::fabs(field_.sample(x, y, z)) * toScale);
                glPushMatrix();
                glTranslatef(float(x), float(y), float(z));
                glScalef(s, s, s);
                glDrawElements(GL_TRIANGLES, GLsizei(std::size(octahedronIndices)),
                               GL_UNSIGNED_BYTE, octahedronIndices);
                glPopMatrix();
            }
        }
    }
}

// Draws three circles round each ball at the distance where its falloff alone meets the positive
// threshold. Other balls and the period are left out, so the merged surface can lie elsewhere.
void MetaBallsNode::drawBalls() const {
    const float threshold = field_.positiveThreshold();
    if (field_.ballCount() == 0 || threshold == 0)
        return;
    const bool attenuated = field_.mode() == 2 || field_.mode() == 3;
    const ClientArrayScope arrays;
    glVertexPointer(2, GL_FLOAT, 0, circleVertices);
    const GLsizei points = GLsizei(std::size(circleVertices));
    for (std::size_t i = 0; i < field_.ballCount(); ++i) {
        const MetaBalls::Ball& ball = field_.ball(i);
        if (ball.attenuation() == 0)
            continue;
        const float magnitude = std::fabs(ball.magnitude());
        // Solves m / (A r2 + 1) = threshold for r2, with A = 1 when not attenuated. For m = 1 and
        // a threshold of 0.25 that is 3, a radius of about 1.73; with A = 2 it is 0.75 / 0.5 =
        // 1.5.
        const float r2 = attenuated
                             ? (magnitude - threshold) / (std::fabs(ball.attenuation()) * threshold)
                             : magnitude / threshold - 1;
        // A ball no stronger than the threshold never reaches it alone. Written this way round,
        // the test turns away a NaN as well.
        if (!(r2 > 0))
            continue;
        const float radius = std::sqrt(r2);
        const float* at = ball.position();
        glPushMatrix();
        glTranslatef(at[0], at[1], at[2]);
        glScalef(radius, radius, radius);
        glDrawArrays(GL_LINE_LOOP, 0, points);
        // Turning the xy circle by 90 degrees about x and then, separately, about y gives the ones
        // in the xz and yz planes.
        for (const Vector3& axis : {Vector3{1, 0, 0}, Vector3{0, 1, 0}}) {
            glPushMatrix();
            glRotatef(90, axis[0], axis[1], axis[2]);
            glDrawArrays(GL_LINE_LOOP, 0, points);
            glPopMatrix();
        }
        glPopMatrix();
    }
}

void registerMetaBallsNode(NodeRegistry& registry) {
    using Creator = Support::Factory<MetaBallsNode, MetaBallsNode::Requirement>;
    // The plain key makes a node with no balls, to which readData can give a stored count. The
    // loop adds keys ending in .2 to .10 that start with that many.
    registry.registerNode(MetaBallsNode::key, std::bind(Creator(), 0u));
    for (unsigned n = 2; n <= 10; ++n) {
        const std::string count = std::to_string(n);
        registry.registerInCategory("Scene/Objects/Metaballs/" + count,
                                    std::string(MetaBallsNode::key) + "." + count,
                                    std::bind(Creator(), n));
    }
}

} // namespace Kyed::Effect
