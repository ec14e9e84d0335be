// The plain light states and the light-slot guard, without GL: fresh states answer their
// defaults, the ray state's matrix, eye-space directions that never carry a NaN, and slots that
// come back exactly, also when the drawing throws.

#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/plain_light_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace light_states_test {

using namespace Kyed::Effect;

namespace {

// Checks light states as plain values, the eye-space transforms and the guard that lends out a
// light slot, with no drawing involved. The values overloads turn vectors, colours and matrices
// into float vectors, so that one equality check compares all components and prints them on
// failure. Tables of cases drive the default and direction tests. The guard test runs the same
// steps with and without an exception and looks at the slot afterwards.
std::vector<float> values(const Kyen::Vec3& v) {
    return {v.x, v.y, v.z};
}

std::vector<float> values(const Kyen::Rgba& c) {
    return {c.r, c.g, c.b, c.a};
}

// A null matrix becomes an empty vector, so the absence of a matrix can be compared like a value.
// A pointer that is not null must lead to at least 16 floats.
std::vector<float> values(const float* m) {
    return m == nullptr ? std::vector<float>{} : std::vector<float>(m, m + 16);
}

const std::vector<float> identity(identityMatrix4.begin(), identityMatrix4.end());

struct Fresh {
    const char* name;
    // A reference, so the state has to outlive the table; the test declares its states before the
    // cases.
    const SceneSource::LightState& state;
    std::int32_t type;
    bool projector;
};

// All five states are read through the common LightState interface. The projector answers the same
// type as the point light, 1, and the ray state the type of the spot light it is built on, 2.
TEST(PlainLightStates, FreshStatesAnswerTheirDefaults) {
    const DirLightState dir;
    const PointLightState point;
    const SpotLightState spot;
    const ProjectorLightState projector;
    const RayLightState<SpotLightState> ray;
    const Fresh cases[] = {{"directional", dir, 0, false},
                           {"point", point, 1, false},
                           {"spot", spot, 2, false},
                           {"projector", projector, 1, true},
                           {"ray", ray, 2, false}};
    for (const Fresh& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneSource::LightState& s = c.state;
        EXPECT_EQ(s.lightType(), c.type);
        EXPECT_EQ(values(s.position()), std::vector<float>({0, 0, 1}));
        EXPECT_EQ(values(s.color()), std::vector<float>({1, 1, 1, 1}));
        EXPECT_EQ(s.energy(), 1.0f);
        EXPECT_EQ(s.linearAttenuation(), 0.0f);
        EXPECT_EQ(s.quadraticAttenuation(), 0.0f);
        EXPECT_EQ(s.distance(), 1.0f);
        EXPECT_EQ(values(s.spotDirection()), std::vector<float>({0, 0, 1}));
        // Compared exactly: the default is the short decimal 0.7071, while the root of one half is
        // about 0.7071068 as a float. Computing the default instead would break this check.
        EXPECT_EQ(s.spotCosCutoff(), 0.7071f);
        EXPECT_EQ(s.spotExponent(), 1.0f);
        EXPECT_FALSE(s.hasDepthMap());
        EXPECT_FALSE(s.hasVarianceMap());
        EXPECT_EQ(s.hasProjectorImage(), c.projector);
        // No image is set on a fresh state, so even the projector, which answers true just above,
        // returns null. The two answers have to be read separately.
        EXPECT_EQ(s.projectorImage(), nullptr);
        EXPECT_EQ(s.projectorFieldOfView(), 1.5707964f);
        EXPECT_EQ(s.projectorAspect(), 1.0f);
        EXPECT_EQ(values(s.projectorMatrix1()), c.projector ? identity : std::vector<float>{});
        EXPECT_EQ(values(s.projectorMatrix2()), c.projector ? identity : std::vector<float>{});
        // The ray state's light-to-eye matrix starts as the identity.
        const bool hasLightToEye = c.projector || std::string(c.name) == "ray";
        // The projector has all three matrices and the ray state just this one; for the others
        // null is expected, which values turns into an empty vector.
        EXPECT_EQ(values(s.projectorMatrix3()), hasLightToEye ? identity : std::vector<float>{});
    }
    // Not the square root of one half.
    EXPECT_NE(SpotLightState::defaultCosCutoff, float(std::sqrt(0.5)));
}

TEST(PlainLightStates, ResetWritesTheDefaultsAgain) {
    ProjectorLightState projector;
    // The setters first move the state off its defaults, so that reset has something to undo;
    // distance, for example, goes from 7 back to 1.
    projector.setColor({0.5f, 0.25f, 0, 1});
    projector.setDistance(7);
    projector.setFieldOfView(0.5f);
    projector.setViewMatrix(scaleMatrix(2, 2, 2));
    projector.reset();
    EXPECT_EQ(values(projector.color()), std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(projector.distance(), 1.0f);
    EXPECT_EQ(projector.projectorFieldOfView(), 1.5707964f);
    EXPECT_EQ(values(projector.projectorMatrix1()), identity);

    RayLightState<SpotLightState> ray;
    ray.setLightToEye(translationMatrix(1, 2, 3));
    // Matrices are stored column by column, so the x part of a translation sits at index 12. The
    // first matrix stays null even after the light-to-eye matrix is set.
    EXPECT_EQ(ray.projectorMatrix3()[12], 1.0f);
    EXPECT_EQ(ray.projectorMatrix1(), nullptr);
}

// The expected direction is compared exactly, component by component, so the inputs are chosen to
// give results without rounding.
struct DirectionCase {
    const char* name;
    Matrix4 modelview;
    Vector3 direction;
    std::vector<float> expected;
};

TEST(PlainLightStates, EyeSpaceDirectionsAreUnitVectorsOrTheDefault) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The turned case would give {0, -1, 0} if rows and columns were mixed up. The later cases
    // have no usable length: zero, infinite, NaN, or 1e-40, whose square underflows to zero in
    // float. They must yield {0, 0, 1}; a NaN in the result would fail, since it equals nothing,
    // not even itself.
    const DirectionCase cases[] = {
        {"scaled", identityMatrix4, {0, 0, 2}, {0, 0, 1}},
        {"translation ignored", translationMatrix(5, 6, 7), {3, 0, 0}, {1, 0, 0}},
        {"turned", matrixFromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}), {1, 0, 0}, {0, 1, 0}},
        {"zero direction", identityMatrix4, {0, 0, 0}, {0, 0, 1}},
        {"singular model-view", scaleMatrix(0, 0, 0), {1, 2, 3}, {0, 0, 1}},
        {"infinite direction", identityMatrix4, {inf, 0, 0}, {0, 0, 1}},
        {"NaN model-view", scaleMatrix(nan, 1, 1), {1, 0, 0}, {0, 0, 1}},
        {"subnormal direction", identityMatrix4, {1e-40f, 0, 0}, {0, 0, 1}},
    };
    for (const DirectionCase& c : cases)
        EXPECT_EQ(values(eyeSpaceDirection(c.modelview.data(), c.direction)), c.expected)
            << c.name;
    // Positions: the first three components, no division by the fourth.
    Matrix4 projective = translationMatrix(1, 2, 3);
    // This makes the fourth component 4 * 1 + 1 = 5 for the point {1, 1, 1}. A division by it
    // would give {0.4, 0.6, 0.8} instead of the expected {2, 3, 4}.
    projective[3] = 4; // row 3 of column 0
    EXPECT_EQ(values(eyeSpacePosition(projective.data(), {1, 1, 1})),
              std::vector<float>({2, 3, 4}));
}

TEST(LightSlotGuard, PlacesTheLightAndPutsTheSlotBackAlsoWhenDrawingThrows) {
    SceneState state;
    PointLightState outer;
    const ShaderBank::LightDesc outerDesc{ShaderBank::LightDesc::Spot, 5, 2};
    // The slot starts out occupied, so putting back the earlier light can be told from merely
    // clearing the slot. The two descriptions differ in all three values for the same reason.
    state.lights[3] = &outer;
    state.lightSetup[3] = outerDesc;
    SpotLightState light;
    const ShaderBank::LightDesc desc{ShaderBank::LightDesc::Point, 0, 0};
    // Both passes share one state, so the throwing pass begins with what the first one restored.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throwing" : "drawing");
        try {
            // The guard must be a named object inside the try block: it then lasts through the
            // checks, and an exception destroys it before the handler is entered. The state holds
            // plain pointers, so the light has to outlive the guard.
            const LightSlotGuard placed(state, 3, light, desc);
            EXPECT_EQ(placed.slot(), 3u);
            EXPECT_EQ(state.lights[3], &light);
            EXPECT_EQ(state.lightSetup[3], desc);
            if (throws)
                throw std::runtime_error("scene");
        } catch (const std::runtime_error&) {
        }
        // Reached after both a normal exit and a caught exception; the very same pointer and an
        // equal description must be back in the slot.
        EXPECT_EQ(state.lights[3], &outer);
        EXPECT_EQ(state.lightSetup[3], outerDesc);
    }
}

} // namespace

} // namespace light_states_test
