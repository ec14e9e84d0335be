/*
 * Checks that a scene state returns to fixed defaults on reset, reports free and matching light
 * slots, and reduces to a key that follows only the light setup and the HDR and fog flags. The
 * tests put pointers to local lights straight into the slot array, where null means free. The key
 * tests take a base and a changed state through assign, differs and update, which must agree with
 * each other. The rest pins what a light answers when nothing overrides it, the defaults of the
 * pixel scene state, and the program picked for each mode.
 */
#include "effect/core/scene/light_state.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/scene/scene_state_key.h"
#include "effect/core/streams/pixel_scene_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace scene_state_test {

using namespace Kyed::Effect;
using LightState = SceneSource::LightState;

namespace {

// The identity is its own transpose, so comparing against it holds for row and column storage
// alike.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Taking a reference to exactly 16 floats makes a bare pointer or an array of another length fail
// to compile. EXPECT rather than ASSERT lets one run report each wrong element with its index.
void expectIdentity(const float (&matrix)[16]) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], identity[i]) << i;
}

// A light with a chosen id and a position of (7, 8, 9). The base light answers (0, 0, 1), so
// reading the position tells which of the two replied.
class IdentifiedLight : public LightState {
public:
    // The parameter hides the identity matrix of the same name inside the constructor. Null is
    // allowed and gives the same id as the base light.
    explicit IdentifiedLight(const void* identity) : identity_(identity) {}
    const void* id() const override { return identity_; }
    Kyen::Vec3 position() const override { return {7, 8, 9}; }

private:
    // Used as an address to compare; the class never reads through it and does not own the target.
    const void* identity_;
};

// Fields are first set to values that differ from their defaults, such as 5 in modelview[3] where
// reset must leave 0. A field added to the state needs a line in both halves, or a reset that
// forgets it goes unnoticed.
TEST(SceneState, ResetGivesTheInitialValues) {
    IdentifiedLight light(nullptr);
    float view[16] = {};
    SceneState state;
    state.mode = SceneState::DepthPass;
    state.modelview[3] = 5;
    state.projection[0] = 2;
    state.viewMatrix = view;
    state.inverseViewMatrix = view;
    state.lights[4] = &light;
    state.lightSetup[4].type = ShaderBank::LightDesc::Spot;
    state.hdr = 1;
    state.fogEnabled = 1;
    state.reflectionPass = 1;
    state.environmentPass = 1;
    // Only a non-null address is needed here, to see it become null. No Lamp exists behind it, so
    // nothing may read through this pointer.
    state.currentLamp = reinterpret_cast<const Kyed::Effect::Kym::Lamp*>(&light);
    state.ambientColor[0] = 0.5f;
    state.ambientMapScale[1] = 3;
    // Zero is the altered value in this case, because the default fog colour is all ones.
    state.fogColor[2] = 0;
    state.fogDensity = 4;
    state.fogOffset = 2;
    state.reserved = 99;

    state.reset();
    // The literal pins the number itself, which ScenePrograms::select maps to the main program.
    EXPECT_EQ(state.mode, 2u);
    expectIdentity(state.modelview);
    expectIdentity(state.projection);
    EXPECT_EQ(state.viewMatrix, nullptr);
    EXPECT_EQ(state.inverseViewMatrix, nullptr);
    for (const auto* slot : state.lights)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(state.lightSetup, ShaderBank::LightSetup{});
    EXPECT_EQ(state.hdr, 0);
    EXPECT_EQ(state.fogEnabled, 0);
    EXPECT_EQ(state.reflectionPass, 0);
    EXPECT_EQ(state.environmentPass, 0);
    EXPECT_EQ(state.currentLamp, nullptr);
    // Copying into vectors compares the four elements and prints them on failure; EXPECT_EQ on the
    // raw arrays would compare addresses. The default is black with an alpha of 1.
    EXPECT_EQ(std::vector<float>(state.ambientColor, state.ambientColor + 4),
              (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(state.ambientMapScale, state.ambientMapScale + 4),
              (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(state.fogColor, state.fogColor + 4),
              (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(state.fogDensity, 1.0f);
    EXPECT_EQ(state.fogOffset, 0.0f);
    EXPECT_EQ(state.reserved, 0u);
    EXPECT_EQ(acquireLightSlot(state), 0);
}

TEST(SceneState, ANewStateIsReset) {
    SceneState state;
    EXPECT_EQ(state.mode, 2u);
    expectIdentity(state.modelview);
    EXPECT_EQ(acquireLightSlot(state), 0);
    EXPECT_EQ(state.fogDensity, 1.0f);
}

// With 0, 1 and 3 taken the answer is 2, the gap, and not 4 after the last light. One light may
// fill several slots, since only null counts as free. A full array gives -1, so callers must test
// the result before indexing with it.
TEST(SceneState, AcquireLightSlotFindsTheLowestFreeSlot) {
    LightState light;
    SceneState state;
    state.lights[0] = &light;
    state.lights[1] = &light;
    state.lights[3] = &light;
    EXPECT_EQ(acquireLightSlot(state), 2);
    for (auto& slot : state.lights)
        slot = &light;
    EXPECT_EQ(acquireLightSlot(state), -1);
    state.lights[7] = nullptr;
    EXPECT_EQ(acquireLightSlot(state), 7);
}

// The search compares what id() returns, not the address of the light object. The two ints serve
// only as distinct addresses. With lampA in slots 4 and 6 the lower one, 4, wins.
TEST(SceneState, FindLightSlotSkipsEmptySlotsAndTakesTheFirstMatch) {
    int lampA = 0, lampB = 0;
    IdentifiedLight a(&lampA), b(&lampB), anonymous(nullptr);
    SceneState state;
    EXPECT_EQ(findLightSlot(state, nullptr), -1); // empty slots never match
    state.lights[2] = &b;
    state.lights[4] = &a;
    state.lights[6] = &a;
    EXPECT_EQ(findLightSlot(state, &lampA), 4);
    EXPECT_EQ(findLightSlot(state, &lampB), 2);
    EXPECT_EQ(findLightSlot(state, &state), -1);
    EXPECT_EQ(findLightSlot(state, nullptr), -1);
    // A light whose id is null is found by a null search, while an empty slot is not: 5 is
    // returned although slot 0 is empty.
    state.lights[5] = &anonymous;
    EXPECT_EQ(findLightSlot(state, nullptr), 5);
}

TEST(SceneState, AnEmptySlotReadsTheNeutralLight) {
    IdentifiedLight light(nullptr);
    SceneState state;
    state.lights[1] = &light;
    // Comparing addresses shows that an empty slot yields the shared default object itself, so
    // readers of light() need no null check.
    EXPECT_EQ(&state.light(0), &defaultLightState());
    EXPECT_EQ(&state.light(1), &light);
    EXPECT_EQ(state.light(1).position().x, 7.0f);
    EXPECT_EQ(state.light(7).energy(), 1.0f);
}

TEST(SceneStateKey, OnlyTheLightSetupAndTheHdrAndFogFlagsChooseTheKey) {
    IdentifiedLight light(nullptr);
    float view[16] = {};
    // The change text names the failing row. The std::function is needed because some rows capture
    // the local light and view array, which a plain function pointer could not do.
    struct Case {
        const char* change;
        std::function<void(SceneState&)> apply;
        bool changesKey;
    };
    const Case cases[] = {
        {"hdr", [](SceneState& s) { s.hdr = 1; }, true},
        {"fog", [](SceneState& s) { s.fogEnabled = 1; }, true},
        {"light type", [](SceneState& s) { s.lightSetup[3].type = ShaderBank::LightDesc::Point; },
         true},
        {"light flags", [](SceneState& s) { s.lightSetup[7].flags = 1; }, true},
        {"depth blur", [](SceneState& s) { s.lightSetup[0].depthBlur = 2; }, true},
        {"reflection pass", [](SceneState& s) { s.reflectionPass = 1; }, false},
        {"environment pass", [](SceneState& s) { s.environmentPass = 1; }, false},
        {"current lamp",
         [&](SceneState& s) {
             s.currentLamp = reinterpret_cast<const Kyed::Effect::Kym::Lamp*>(&light);
         },
         false},
        {"both passes",
         [](SceneState& s) {
             s.reflectionPass = 1;
             s.environmentPass = 1;
         },
         false},
        {"mode", [](SceneState& s) { s.mode = SceneState::DepthPass; }, false},
        {"matrices and lights",
         [&](SceneState& s) {
             // A light pointer is set here without touching lightSetup, and the key stays the
             // same: the descriptors decide it, not the slots. Likewise the fog density is ignored
             // while fogEnabled counts.
             s.modelview[12] = 3;
             s.projection[0] = 2;
             s.viewMatrix = view;
             s.lights[0] = &light;
             s.ambientColor[1] = 0.5f;
             s.fogDensity = 0.25f;
         },
         false},
    };
    for (const Case& c : cases) {
        // Both states are built anew for each row, so a change cannot leak into the next one.
        SceneState base;
        SceneState changed;
        c.apply(changed);
        SceneStateKey baseKey, changedKey;
        baseKey.assign(base);
        changedKey.assign(changed);
        EXPECT_EQ(baseKey != changedKey, c.changesKey) << c.change;
        EXPECT_EQ(baseKey.differs(changed), c.changesKey) << c.change;

        // update takes a differing state once.
        EXPECT_EQ(baseKey.update(changed), c.changesKey) << c.change;
        // The first update has already stored the changed state in the key, so the same state no
        // longer differs. In rows that leave the key alone, both calls return false.
        EXPECT_FALSE(baseKey.update(changed)) << c.change;
        EXPECT_EQ(baseKey, changedKey) << c.change;
    }
}

TEST(SceneStateKey, FlagBitsAndReset) {
    SceneState state;
    state.hdr = 1;
    state.fogEnabled = 7; // any non-zero byte counts as set
    state.lightSetup[2].type = ShaderBank::LightDesc::Spot;
    SceneStateKey key;
    EXPECT_TRUE(key.differs(state));
    key.assign(state);
    // Equality on the whole value shows that a fogEnabled of 7 becomes the single Fog bit and that
    // its other bits do not spill into the flags.
    EXPECT_EQ(key.flags, SceneStateKey::Hdr | SceneStateKey::Fog);
    EXPECT_EQ(key.lightSetup, state.lightSetup);
    EXPECT_FALSE(key.differs(state));

    key.reset();
    EXPECT_EQ(key, SceneStateKey{});
    EXPECT_EQ(key.flags, 0);
    EXPECT_EQ(key.lightSetup, ShaderBank::LightSetup{});
    // A reset key matches a fresh state, so a first differs or update reports a change only if the
    // state has left its defaults.
    EXPECT_FALSE(key.differs(SceneState{}));
}

TEST(LightState, TheBaseAnswersItsDefaults) {
    const LightState& light = defaultLightState();
    EXPECT_EQ(light.lightType(), 0);
    const Kyen::Vec3 position = light.position();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 1.0f);
    const Kyen::Rgba color = light.color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_EQ(light.energy(), 1.0f);
    EXPECT_EQ(light.quadraticAttenuation(), 0.0f);
    EXPECT_EQ(light.linearAttenuation(), 0.0f);
    EXPECT_EQ(light.distance(), 1.0f);
    EXPECT_EQ(light.spotDirection().z, 1.0f);
    EXPECT_EQ(light.spotCosCutoff(), 0.7071f);
    // The default is the rounded literal 0.7071, slightly below the cosine of 45 degrees.
    // Replacing it with a computed cosine would fail both checks.
    EXPECT_LT(light.spotCosCutoff(), 0.70710678f);
    EXPECT_EQ(light.spotExponent(), 1.0f);
    EXPECT_EQ(light.id(), nullptr);
    EXPECT_FALSE(light.hasDepthMap());
    EXPECT_EQ(light.depthMap(), nullptr);
    EXPECT_EQ(light.shadowPreMatrix(), nullptr);
    EXPECT_EQ(light.depthBlur(), 0u);
    EXPECT_EQ(light.depthInterval(), 0.0f);
    EXPECT_EQ(light.shadowMap(0), nullptr);
    EXPECT_FALSE(light.hasProjectorImage());
    EXPECT_EQ(light.projectorImage(), nullptr);
    // Half of pi: the default field of view is 90 degrees, given in radians.
    EXPECT_EQ(light.projectorFieldOfView(), 1.5707964f);
    EXPECT_EQ(light.projectorAspect(), 1.0f);
    EXPECT_EQ(light.projectorMatrix1(), nullptr);
    EXPECT_EQ(light.projectorMatrix2(), nullptr);
    EXPECT_EQ(light.projectorMatrix3(), nullptr);
    EXPECT_FALSE(light.hasVarianceMap());
    EXPECT_EQ(light.varianceMap(), nullptr);
    EXPECT_EQ(light.minVariance(), 0.0f);
    EXPECT_EQ(light.minPMax(), 0.0f);
}

// Overriding only the blur leaves depthMap() null, and the interval must then be 0 whatever the
// blur says.
TEST(LightState, DepthIntervalWithoutADepthMapIsZero) {
    struct Blurred : LightState {
        std::uint32_t depthBlur() const override { return 1; }
    } blurred;
    EXPECT_EQ(blurred.depthInterval(), 0.0f);
}

// This state starts in mode 1, where SceneState starts in 2, but its slots follow the same rule:
// lowest free index, or -1 when full.
TEST(PixelSceneState, ResetAndSlots) {
    PixelSceneSource::LightState light;
    PixelSceneState state;
    EXPECT_EQ(state.mode, 1u);
    state.mode = 5;
    state.matrices[2][1] = 3;
    state.lights[0] = &light;
    state.reserved[31] = 9;
    EXPECT_EQ(acquirePixelSceneLightSlot(state), 1);
    state.reset();
    EXPECT_EQ(state.mode, 1u);
    for (const auto& matrix : state.matrices)
        expectIdentity(matrix);
    EXPECT_EQ(state.reserved[31], 0);
    EXPECT_EQ(acquirePixelSceneLightSlot(state), 0);
    for (auto& slot : state.lights)
        slot = &light;
    EXPECT_EQ(acquirePixelSceneLightSlot(state), -1);

    EXPECT_EQ(light.lightType(), 0);
    // The position is read through colour members, so b is the third component; its 1 matches the
    // z of the other default light.
    EXPECT_EQ(light.position().b, 1.0f);
    EXPECT_EQ(light.position().a, 1.0f);
    EXPECT_EQ(light.color().g, 1.0f);
    EXPECT_EQ(light.extra().a, 0.0f);
    EXPECT_EQ(light.firstWord(), 0u);
    EXPECT_EQ(light.secondWord(), 0u);
}

TEST(ScenePrograms, SelectByPass) {
    Util::ScenePrograms programs;
    SceneState state;
    struct Case {
        std::uint32_t mode;
        // Points at the member of programs rather than at a program, so members holding equal
        // pointers can still be told apart.
        std::shared_ptr<Ky::Program>* expected;
    };
    // The mode is matched as a whole number, not bit by bit: 6 contains the bit of 4, yet it
    // selects the main program, as do 0 and 1.
    const Case cases[] = {{2, &programs.main},
                          {4, &programs.depth},
                          {8, &programs.perspectiveVariance},
                          {16, &programs.orthographicVariance},
                          {0, &programs.main},
                          {6, &programs.main},
                          {1, &programs.main}};
    for (const Case& c : cases) {
        state.mode = c.mode;
        EXPECT_EQ(&programs.select(state), c.expected) << c.mode;
    }
    EXPECT_FALSE(programs.isValid());
}

} // namespace

} // namespace scene_state_test
