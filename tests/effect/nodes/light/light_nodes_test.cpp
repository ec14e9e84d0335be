// The plain light nodes without GL, with a recording scene: their shapes and defaults, the
// traversal (energy 0, prepareBoth in the preparation pass, a full set of slots), the states they
// fill and the slots and ambient values that come back, also when the scene throws.

#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/properties/abstract_color_property.h"
#include "effect/nodes/light/plain_light_nodes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace light_nodes_test {

using namespace LightTest;

namespace {

using Desc = ShaderBank::LightDesc;

// Gives the components as a vector, so that one EXPECT_EQ compares them all exactly and prints
// both sides when it fails.
std::vector<float> values(const Kyen::Vec3& v) {
    return {v.x, v.y, v.z};
}

std::vector<float> values(const std::array<float, 4>& v) {
    return {v[0], v[1], v[2], v[3]};
}

// The four nodes are built without a scene or a context, so the numbers here are what a fresh node
// has before anything is fed in. Each takes one required scene: with minSinks and maxSinks both 1,
// neither none nor two are allowed.
TEST(PlainLightNodes, ShapesAndDefaults) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    PointLightNode point;
    AmbientLightNode ambient;
    // Node is held by reference, so the rows look at the node objects declared above. The statics
    // and dynamics counts bound the property indices that the other tests use.
    struct Shape {
        Node& node;
        const char* key;
        const char* label;
        std::uint32_t statics;
        std::uint32_t dynamics;
        std::uint16_t version;
    };
    // Keys and labels are separate strings and need not match: the ambient node has the key
    // "lt.ambient" but the label "lt.amb", while the other three use one text for both.
    const Shape shapes[] = {{spot, "lt.spot", "lt.spot", 1, 9, 3},
                            {dir, "lt.dir", "lt.dir", 1, 3, 3},
                            {point, "lt.pt", "lt.pt", 0, 6, 2},
                            {ambient, "lt.ambient", "lt.amb", 1, 2, 3}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        EXPECT_STREQ(shape.node.typeKey(), shape.key);
        EXPECT_STREQ(shape.node.label(), shape.label);
        EXPECT_EQ(shape.node.inputCount(), 1u);
        const Input& scene = *shape.node.input(0);
        EXPECT_EQ(scene.minSinks(), 1);
        EXPECT_EQ(scene.maxSinks(), 1);
        EXPECT_EQ(scene.sinkCount(), 1u);
        EXPECT_EQ(shape.node.staticPropCount(), shape.statics);
        EXPECT_EQ(shape.node.dynamicPropCount(), shape.dynamics);
        EXPECT_EQ(shape.node.formatVersion(), shape.version);
        for (std::uint32_t i = 0; i < shape.dynamics; ++i)
            EXPECT_STREQ(shape.node.dynamicProp(i)->name(), "");
    }
    // The cast is to a reference, so a property of another kind at this index throws std::bad_cast
    // and fails the test instead of giving a null pointer to read through.
    const auto& spotRange =
        dynamic_cast<BoundedFloatPropBase&>(*spot.dynamicProp(SpotLightNodeSlots::distance));
    EXPECT_EQ(spotRange.minimum(), 0.01f);
    EXPECT_EQ(spotRange.maximum(), FLT_MAX);
    const auto& cutoff =
        dynamic_cast<BoundedFloatPropBase&>(*spot.dynamicProp(SpotLightNodeSlots::cutoffAngle));
    EXPECT_EQ(cutoff.maximum(), 90.0f);
    EXPECT_EQ(cutoff.value(), 0.0f);
    const auto& ambientColour =
        dynamic_cast<AbstractColorProp&>(*ambient.dynamicProp(AmbientLightNodeSlots::color));
    EXPECT_EQ(ambientColour.colorModel(), 1); // HSV, black
    EXPECT_EQ(ambientColour.rgba().r, 0.0f);
}

// Slot 0 is taken before each draw, so the first free slot is 1. The scene must see the node's own
// state and its descriptor there, and after the draw both have to be as they were.
TEST(PlainLightNodes, EachPutsItsStateAndDescriptorIntoTheFirstFreeSlot) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    PointLightNode point;
    struct Case {
        Node& node;
        Desc descriptor;
        const SceneSource::LightState* state;
    };
    // Each row points to the state object inside the node itself. The later check compares
    // addresses, so a node that put a copy of its state into the slot would fail.
    const Case cases[] = {{spot, {Desc::Spot, 0, 0}, &spot.lightState()},
                          {dir, {Desc::Directional, 0, 0}, &dir.lightState()},
                          {point, {Desc::Point, 0, 0}, &point.lightState()}};
    // A new recording scene and a new SceneState for each node keep the draws and slots of one
    // case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.typeKey());
        RecordingScene scene;
        feed(c.node, scene);
        SceneState state;
        PointLightState other;
        state.lights[0] = &other;
        state.lightSetup[1] = {Desc::Spot, 3, 4}; // a descriptor left in a free slot
        dynamic_cast<SceneSource&>(c.node).drawScene(state);
        // ASSERT rather than EXPECT, because the lines below index draws[0], which is not there if
        // the scene was not drawn.
        ASSERT_EQ(scene.draws.size(), 1u);
        EXPECT_EQ(scene.draws[0].lights[1], c.state);
        EXPECT_EQ(scene.draws[0].setup[1], c.descriptor);
        // Two lights: `other` in slot 0 and the node's own in slot 1.
        EXPECT_EQ(scene.draws[0].lightCount(), 2);
        // The pointer goes back to null, but the descriptor goes back to what lay there before,
        // {Spot, 3, 4}, not to a default. A free slot can therefore still carry a descriptor that
        // has to survive the draw.
        EXPECT_EQ(state.lights[1], nullptr);
        EXPECT_EQ(state.lightSetup[1], (Desc{Desc::Spot, 3, 4}));
    }
}

// A node whose input has no source must return without placing a light or changing the ambient
// colour. The preparation pass is used because it is the one in which a light can draw its scene
// twice.
TEST(PlainLightNodes, WithoutASceneNothingIsTouched) {
    SpotLightNode spot;
    PointLightNode point;
    AmbientLightNode ambient;
    for (SceneSource* node : std::vector<SceneSource*>{&spot, &point, &ambient}) {
        SceneState state;
        state.mode = SceneState::InitPass;
        node->drawScene(state);
        EXPECT_EQ(state.lights[0], nullptr);
        EXPECT_EQ(state.ambientColor[3], 1.0f);
    }
}

// The length of lightsSeen says how often the scene is drawn and its entries how many lights each
// draw sees, in order: {0, 1} is a draw without the light followed by one with it.
struct TraversalCase {
    const char* name;
    std::uint32_t mode;
    bool prepareBoth;
    float energy;
    std::vector<int> lightsSeen; // per draw of the scene
};

// Spot and directional lights share these rules. With prepareBoth in the preparation pass the
// scene is drawn once with and once without the light, and the last draw sees what a colour pass
// with the same energy sees: energy 1 ends with 1 light, energy 0 with 0. In all other cases there
// is a single draw.
TEST(PlainLightNodes, SpotAndDirectionalTraversals) {
    // NaN compares unequal to 0, so a node that asks whether the energy is 0 keeps the light. A
    // test for an energy above 0 would drop it and fail the row below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TraversalCase cases[] = {
        {"colour pass", SceneState::NormalPass, false, 1, {1}},
        {"energy 0", SceneState::NormalPass, false, 0, {0}},
        {"energy 0 with prepareBoth outside the preparation", SceneState::NormalPass, true, 0, {0}},
        {"NaN energy is a light", SceneState::NormalPass, false, nan, {1}},
        {"preparation without prepareBoth", SceneState::InitPass, false, 1, {1}},
        {"preparation, energy 1: unlit first, lit last", SceneState::InitPass, true, 1, {0, 1}},
        {"preparation, energy 0: lit first, unlit last", SceneState::InitPass, true, 0, {1, 0}},
        {"preparation among other bits", SceneState::InitPass | SceneState::NormalPass, true, 1,
         {0, 1}},
    };
    for (const TraversalCase& c : cases) {
        SpotLightNode spot;
        DirectionalLightNode dir;
        // The energy property has its own index in each node, so the index travels with the node
        // pointer.
        const std::pair<Node*, std::uint32_t> lights[] = {
            {&spot, SpotLightNodeSlots::energy}, {&dir, DirectionalLightNodeSlots::energy}};
        for (const auto& [node, energy] : lights) {
            SCOPED_TRACE(std::string(c.name) + " " + node->typeKey());
            RecordingScene scene;
            feed(*node, scene);
            // Static property 0 is prepareBoth in both nodes, which is why it needs no index in
            // the pairs above.
            setBool(*node->staticProp(0), c.prepareBoth);
            setFloat(*node, energy, c.energy);
            SceneState state;
            state.mode = c.mode;
            dynamic_cast<SceneSource&>(*node).drawScene(state);
            // Comparing the whole list checks the number of draws, their order and their light
            // counts in one step.
            std::vector<int> seenLights;
            for (const SeenState& draw : scene.draws)
                seenLights.push_back(draw.lightCount());
            EXPECT_EQ(seenLights, c.lightsSeen);
            EXPECT_EQ(state.lights[0], nullptr);
        }
    }
}

// Unlike the spot and directional lights, a point light does not leave its slot empty at energy 0.
// It also draws just once in the preparation pass, having no static property to ask for more.
TEST(PlainLightNodes, APointLightTakesASlotAlsoAtEnergy0) {
    PointLightNode point;
    RecordingScene scene;
    feed(point, scene);
    setFloat(point, PointLightNodeSlots::energy, 0);
    SceneState state;
    state.mode = SceneState::InitPass;
    point.drawScene(state);
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].lightCount(), 1);
}

// With every slot taken the node has to draw its scene all the same, but without itself. It must
// neither push out a light nor write its descriptor over one of theirs.
TEST(PlainLightNodes, ANinthLightIsLeftOutAndTheOtherEightStay) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    PointLightNode point;
    for (SceneSource* node : std::vector<SceneSource*>{&spot, &dir, &point}) {
        SCOPED_TRACE(dynamic_cast<Node&>(*node).typeKey());
        RecordingScene scene;
        feed(dynamic_cast<Node&>(*node), scene);
        // `full` is drawn with and `before` is an untouched twin. Light pointers are compared with
        // full's own lights, while the descriptors need the twin, since a wrong write would change
        // full's copy as well.
        FullSlots full;
        const FullSlots before;
        node->drawScene(full.state);
        ASSERT_EQ(scene.draws.size(), 1u);
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
            EXPECT_EQ(scene.draws[0].lights[i], &full.lights[i]);
            EXPECT_EQ(scene.draws[0].setup[i], before.state.lightSetup[i]);
        }
    }
}

// The outermost light takes slot 0 and each one further in takes the next, so lights[i] ends up in
// slot i and the innermost, lights[8], finds none free.
TEST(PlainLightNodes, NineNestedLightsPlaceEightInOrder) {
    std::vector<std::unique_ptr<SpotLightNode>> lights;
    std::vector<Node*> nodes;
    for (int i = 0; i < 9; ++i) {
        // Each node lives in its own allocation, because `nodes` and the chain keep raw pointers
        // that must stay valid while the vector of lights grows.
        lights.push_back(std::make_unique<SpotLightNode>());
        nodes.push_back(lights.back().get());
    }
    RecordingScene scene;
    nodes.push_back(&scene);
    chain(nodes);
    SceneState state;
    lights[0]->drawScene(state);
    ASSERT_EQ(scene.draws.size(), 1u);
    for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i)
        EXPECT_EQ(scene.draws[0].lights[i], &lights[i]->lightState());
    // Getting slot 0 again shows that the nested draws gave their slots back, at least the first
    // of them. This call takes the slot and so comes last.
    EXPECT_EQ(acquireLightSlot(state), 0);
}

// The exception passes through the ambient node and then the spot, and each has to undo its change
// on the way out. An undo placed plainly after the draw would be skipped.
TEST(PlainLightNodes, SlotAndDescriptorComeBackWhenTheSceneThrows) {
    SpotLightNode spot;
    AmbientLightNode ambient;
    RecordingScene scene;
    scene.throws = true;
    chain({&spot, &ambient, &scene});
    SceneState state;
    PointLightState held;
    state.lights[0] = &held;
    state.lightSetup[0] = {Desc::Point, 1, 2};
    state.lightSetup[1] = {Desc::Directional, 8, 3};
    EXPECT_THROW(spot.drawScene(state), std::runtime_error);
    // The scene records the draw before it throws, so the test can still see that the spot had
    // taken slot 1. Without this the checks for a restored state could pass for a light that was
    // never placed.
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].lights[1], &spot.lightState());
    EXPECT_EQ(state.lights[0], &held);
    EXPECT_EQ(state.lights[1], nullptr);
    EXPECT_EQ(state.lightSetup[0], (Desc{Desc::Point, 1, 2}));
    EXPECT_EQ(state.lightSetup[1], (Desc{Desc::Directional, 8, 3}));
    EXPECT_EQ(values(four(state.ambientColor)), std::vector<float>({0, 0, 0, 1}));
    EXPECT_EQ(values(four(state.ambientMapScale)), std::vector<float>({1, 1, 1, 1}));
}

// One draw from the outermost node fills all three states, since each node draws the next one in
// the chain. The states are read after the draw, from the nodes themselves.
TEST(PlainLightNodes, StatesFilledFromPropertiesAndTheModelview) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    PointLightNode point;
    RecordingScene scene;
    chain({&spot, &dir, &point, &scene});
    using S = SpotLightNodeSlots;
    setVector(spot, S::position, {1, 2, 3});
    setVector(spot, S::direction, {0, 0, -1});
    setFloat(spot, S::spotExponent, 5);
    setFloat(spot, S::energy, 2);
    setFloat(spot, S::distance, 4);
    setFloat(spot, S::linearAttenuation, 0.5f);
    setFloat(spot, S::quadraticAttenuation, 0.25f);
    setVector(dir, DirectionalLightNodeSlots::direction, {0, 0, 2});
    setVector(point, PointLightNodeSlots::position, {-1, 0, 0});
    SceneState state;
    // A pure translation tells places from directions: the spot's position moves from x = 1 to 1 +
    // 10 = 11 and the point's from -1 to 9, while both directions must stay as they were.
    const Matrix4 moved = translationMatrix(10, 0, 0);
    std::copy(moved.begin(), moved.end(), state.modelview);
    spot.drawScene(state);

    const SpotLightState& s = spot.lightState();
    EXPECT_EQ(values(s.position()), std::vector<float>({11, 2, 3}));
    EXPECT_EQ(values(s.spotDirection()), std::vector<float>({0, 0, 1})); // negated
    EXPECT_EQ(s.spotCosCutoff(), 1.0f);                                   // angle 0
    EXPECT_EQ(s.spotExponent(), 5.0f);
    EXPECT_EQ(s.energy(), 2.0f);
    EXPECT_EQ(s.distance(), 4.0f);
    EXPECT_EQ(s.linearAttenuation(), 0.5f);
    EXPECT_EQ(s.quadraticAttenuation(), 0.25f);
    EXPECT_EQ(s.color().a, 1.0f);
    // The direction, normalised and not negated, is the directional state's position.
    EXPECT_EQ(values(dir.lightState().position()), std::vector<float>({0, 0, 1}));
    EXPECT_EQ(values(point.lightState().position()), std::vector<float>({9, 0, 0}));
    ASSERT_EQ(scene.draws.size(), 1u);
    EXPECT_EQ(scene.draws[0].lightCount(), 3);
}

// The stored cutoff is the cosine of the angle in degrees and is never below 0. The 60 degree row
// uses the same float expression as its expected value, so the comparison can be exact.
TEST(PlainLightNodes, SpotCutoffIsTheClampedCosine) {
    struct Case {
        float degrees;
        float cutoff;
    };
    const Case cases[] = {{0, 1}, {90, 0}, {60, std::cos(60 * 0.017453292f)}};
    for (const Case& c : cases) {
        SpotLightNode spot;
        RecordingScene scene;
        feed(spot, scene);
        setFloat(spot, SpotLightNodeSlots::cutoffAngle, c.degrees);
        SceneState state;
        spot.drawScene(state);
        EXPECT_EQ(spot.lightState().spotCosCutoff(), c.cutoff) << c.degrees;
    }
    // Just below zero before the clamp.
    EXPECT_LT(std::cos(90 * 0.017453292f), 0.0f);
}

// The spot's direction has no length to begin with. The directional light's has, but the all-zero
// modelview turns {1, 1, 1} into zero. Normalising either would divide by 0, so both must end at
// {0, 0, 1}.
TEST(PlainLightNodes, ADirectionWithoutLengthGivesTheDefaultDirection) {
    SpotLightNode spot;
    DirectionalLightNode dir;
    RecordingScene scene;
    chain({&spot, &dir, &scene});
    setVector(spot, SpotLightNodeSlots::direction, {0, 0, 0});
    setVector(dir, DirectionalLightNodeSlots::direction, {1, 1, 1});
    SceneState state;
    std::fill(state.modelview, state.modelview + 16, 0.0f); // singular
    spot.drawScene(state);
    EXPECT_EQ(values(spot.lightState().spotDirection()), std::vector<float>({0, 0, 1}));
    EXPECT_EQ(values(dir.lightState().position()), std::vector<float>({0, 0, 1}));
}

// The ambient node takes no light slot; it changes ambientColor, and ambientMapScale only if its
// static property says so. Both must be back after the draw.
TEST(PlainLightNodes, AmbientLightSetsTheAmbientColourAndMaybeTheMapScale) {
    for (const bool scalesMap : {true, false}) {
        SCOPED_TRACE(scalesMap ? "scaling the map" : "not scaling the map");
        AmbientLightNode ambient;
        RecordingScene scene;
        feed(ambient, scene);
        setBool(*ambient.staticProp(AmbientLightNodeSlots::scaleAmbientMap), scalesMap);
        auto& colour =
            dynamic_cast<AbstractColorProp&>(*ambient.dynamicProp(AmbientLightNodeSlots::color));
        colour.setColorModel(0);
        colour.setRgb({0.5f, 0.25f, 1});
        setFloat(ambient, AmbientLightNodeSlots::intensity, -2); // counts as 2
        SceneState state;
        // A value other than 1 shows two things: that the old scale comes back rather than a
        // default, and that the node replaces the scale instead of multiplying it, as 0.75 does
        // not appear in the expected colour.
        state.ambientMapScale[0] = 0.75f;
        // The node works with the property's output colour, which need not equal the components
        // set above, so the expected values start from it.
        const Kyen::Rgba shading = colour.outputRgba();
        ambient.drawScene(state);
        ASSERT_EQ(scene.draws.size(), 1u);
        // The fourth component is the magnitude of the intensity, 2, and not a fixed 1.
        const std::vector<float> expected = {2 * shading.r, 2 * shading.g, 2 * shading.b, 2};
        EXPECT_EQ(values(scene.draws[0].ambientColor), expected);
        EXPECT_EQ(values(scene.draws[0].ambientMapScale),
                  scalesMap ? expected : std::vector<float>({0.75f, 1, 1, 1}));
        EXPECT_EQ(values(four(state.ambientColor)), std::vector<float>({0, 0, 0, 1}));
        EXPECT_EQ(values(four(state.ambientMapScale)), std::vector<float>({0.75f, 1, 1, 1}));
    }
}

} // namespace

} // namespace light_nodes_test
