// The model lamps ("kym.lt", "kym.lt.shadow") without a context, over writer-made files and a
// recording scene: keys, labels, shapes, defaults and the shadow lamp's requirement; what each
// saves it loads again; the older record layouts and their animation blocks; per lamp type the
// slot, descriptor, kind and eye-space values; a full set of slots; energy 0 and the prepare-both
// order; the lamp's values copied on editor changes only; lamps that cannot be found; and the
// current lamp and slot put back after a throw.

#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/effect/kym/nodes/kym_lamp_records.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include "base/demo_reader.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/math/object_matrix.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kym_lamp_nodes_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using NodeTest::nodeRecord;
using NodeTest::propertyText;
using NodeTest::readNodeRecord;
using Desc = ShaderBank::LightDesc;
using D = KymLampSlots;

// The two record tests, EachLoadsWhatItSaved and OlderLayoutsLoadTheirFieldsAndKeepTheRest, loop
// over both encodings, since text and binary records are read along different paths.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

// Built on the first call: the empty key list means nothing is registered yet, and once the two
// lamps are in, later calls skip the block. The tests share this registry, except the first one,
// which fills a fresh one per lamp type so that it can compare the whole key list.
NodeRegistry& registry() {
    static NodeRegistry made;
    if (made.keys().empty()) {
        registerKymLightNode(made);
        registerKymShadowMapLightNode(made);
    }
    return made;
}

// The pose lives only while the node is created, because the shadow lamp's creation throws when
// its GL features are absent. Code that goes on to draw needs a pose of its own, which the
// KymLampFiles fixture holds as pose_.
std::unique_ptr<Node> make(const std::string& key) {
    const Ky::ReferenceDriverPose pose;
    return registry().create(key);
}

// The reference cast throws std::bad_cast when the slot holds another kind of property, so a wrong
// slot number ends the test instead of writing somewhere unexpected. The value is set without
// telling the node, as no staticPropChanged call follows here.
void setBounded(Node& node, std::uint32_t slot, float value) {
    dynamic_cast<BoundedFloatPropBase&>(*node.dynamicProp(slot)).setValue(value);
}

float bounded(Node& node, std::uint32_t slot) {
    return dynamic_cast<BoundedFloatPropBase&>(*node.dynamicProp(slot)).value();
}

// The pointer form of the cast gives null for the plain lamp instead of throwing, so this can
// choose between the two layouts, for example the slot of prepareBoth.
bool isShadow(const Node& node) {
    return dynamic_cast<const KymShadowMapLightNode*>(&node) != nullptr;
}

// Each lamp type registers two keys, and a node made under either must report the first one as its
// typeKey. An old project that uses the second key is thereby saved under the current one.
TEST(KymLampNodes, KeysLabelsShapesAndCategories) {
    const Ky::ReferenceDriverPose pose;
    struct Shape {
        void (*registerNodes)(NodeRegistry&);
        std::vector<std::string> keys;
        const char* label;
        std::uint16_t version;
        std::uint32_t statics, dynamics;
    };
    // The numbers are format version, static count and dynamic count. They go together with
    // KymLampRecords::layout, which covers the versions below 4 and below 6 and ends its dynamic
    // fields at index 7 and 13, one less than the 8 and 14 given here. A new property or version
    // has to be followed up in both places.
    const Shape shapes[] = {
        {registerKymLightNode, {"kym.lt", "kym-light"}, "kym.lt", 4, 5, 8},
        {registerKymShadowMapLightNode, {"kym.lt.shadow", "kym-light-shd"}, "kym.lt.shd", 6, 9, 14},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        NodeRegistry registry;
        shape.registerNodes(registry);
        EXPECT_EQ(registry.keys(), shape.keys);
        EXPECT_TRUE(registry.categories().empty()) << "listed in the unnamed category only";
        for (const std::string& key : shape.keys) {
            const auto node = registry.create(key);
            EXPECT_STREQ(node->label(), shape.label);
            EXPECT_STREQ(node->name(), shape.label);
            EXPECT_STREQ(node->typeKey(), shape.keys[0].c_str()) << "saved under the current key";
            EXPECT_EQ(node->formatVersion(), shape.version);
            // The counts are checked with ASSERT, here and for the properties below, because the
            // lines after them index into the node and must not run past its end.
            ASSERT_EQ(node->inputCount(), 1u);
            EXPECT_STREQ(node->input(0)->name(), "");
            EXPECT_EQ(node->input(0)->minSinks(), 1);
            EXPECT_EQ(node->input(0)->maxSinks(), 1);
            EXPECT_EQ(node->input(0)->sinkCount(), 1u);
            ASSERT_EQ(node->staticPropCount(), shape.statics);
            ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
            for (std::uint32_t i = 0; i < shape.statics; ++i)
                EXPECT_STREQ(node->staticProp(i)->name(), "") << i;
            for (std::uint32_t i = 0; i < shape.dynamics; ++i)
                EXPECT_STREQ(node->dynamicProp(i)->name(), "") << i;
        }
    }
}

// Each feature set breaks one half of the requirement: gl20 lowers only the version, noFbo clears
// only the extension. The message must still name both halves, so a user learns the full need at
// once and not just the part that failed first.
TEST(KymLampNodes, TheShadowLampNamesItsWholeRequirement) {
    const std::string text =
        "Missing required features: (OpenGL version >= 2.1.0 AND GL_EXT_framebuffer_object)";
    Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    gl20.version = {2, 0, 0};
    Ky::GlFeatures noFbo = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    noFbo.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    for (const Ky::GlFeatures& features : {gl20, noFbo}) {
        // The override is scoped to the loop body, so it covers both the failed creation of the
        // shadow lamp and the successful one of the plain lamp under the same reduced features.
        const Ky::GlFeatureOverride pose(features);
        try {
            registry().create("kym-light-shd");
            ADD_FAILURE() << "made without its features";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), text);
        }
        EXPECT_NE(registry().create("kym.lt"), nullptr) << "the plain lamp needs nothing";
    }
}

// Default values matter beyond new nodes: an older record leaves the properties it doesn't store
// at these values, which OlderLayoutsLoadTheirFieldsAndKeepTheRest relies on through its fresh
// node.
TEST(KymLampNodes, Defaults) {
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        SCOPED_TRACE(key);
        const auto node = make(key);
        EXPECT_EQ(dynamic_cast<FileProp&>(*node->staticProp(0)).path(), "");
        // 0xFFFFF has its low twenty bits set, so a new node accepts lamps from twenty layers
        // until the mask is narrowed.
        EXPECT_EQ(dynamic_cast<LayersProp&>(*node->staticProp(1)).mask(), 0xFFFFFu);
        EXPECT_EQ(dynamic_cast<IntPropBase&>(*node->staticProp(2)).value(), 0);
        EXPECT_FALSE(dynamic_cast<BoolPropBase&>(*node->staticProp(3)).value());
        const auto& colour = dynamic_cast<AbstractColorProp&>(*node->dynamicProp(D::color));
        EXPECT_EQ(colour.colorModel(), 1) << "HSV (0, 0, 1)";
        EXPECT_EQ(colour.rgba().r, 1.0f);
        struct Bound {
            std::uint32_t slot;
            float minimum, maximum, value;
        };
        // The limits are checked together with the values because other results depend on them: a
        // cutoff angle copied from a lamp is held at 90 and the spot exponent has 128 as its top.
        for (const Bound& b : {Bound{D::energy, 0, FLT_MAX, 1}, Bound{D::distance, 0.01f, FLT_MAX, 100},
                               Bound{D::spotExponent, 0, 128, 0}, Bound{D::cutoffAngle, 0, 90, 0},
                               Bound{D::linearAttenuation, 0, FLT_MAX, 0},
                               Bound{D::quadraticAttenuation, 0, FLT_MAX, 0}}) {
            const auto& p = dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(b.slot));
            EXPECT_EQ(p.minimum(), b.minimum) << b.slot;
            EXPECT_EQ(p.maximum(), b.maximum) << b.slot;
            EXPECT_EQ(p.value(), b.value) << b.slot;
        }
    }
    // Made directly instead of through the registry, as the checks below need the concrete type
    // for currentLightMatrix and hasMap.
    KymShadowMapLightNode shadow;
    using S = KymShadowMapLightNodeSlots;
    const auto& size = dynamic_cast<BoundedIntPropBase&>(*shadow.staticProp(S::mapSize));
    EXPECT_EQ(size.value(), 512);
    EXPECT_EQ(size.minimum(), 1);
    EXPECT_EQ(size.maximum(), 2147483647);
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*shadow.staticProp(S::polygonOffsetFactor)).value(),
              2.5f);
    EXPECT_EQ(dynamic_cast<BoundedIntPropBase&>(*shadow.staticProp(S::depthBlur)).maximum(), 3);
    // Six consecutive dynamic slots starting at D::left, compared by offset: left + 4 starts at
    // 0.5 and left + 5 at 100. Reordering those slots would break this loop.
    const float planes[] = {-10, 10, -10, 10, 0.5f, 100};
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(dynamic_cast<FloatPropBase&>(*shadow.dynamicProp(D::left + i)).value(), planes[i]);
    // Before the first draw there is no depth map and the light matrix is the identity, so a
    // reader of the matrix gets a defined value even then.
    EXPECT_EQ(shadow.currentLightMatrix(), identityMatrix4);
    EXPECT_FALSE(shadow.hasMap());
}

// Changes a property to a value other than its default, of its kind.
void perturb(StaticProperty& property, float seed) {
    // The first cast that fits decides the value. The seed keeps neighbours of one kind apart, so
    // two fields swapped in a record show up: an integer gets -3 with seed 0 and -5 with seed 2. A
    // bounded integer whose maximum is 3 gets 2, because 300 would fall outside its range; 300 in
    // turn differs from the map size's default of 512. A new kind of property needs a branch here,
    // or FAIL reports it.
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property))
        flag->setValue(!flag->value());
    else if (auto* number = dynamic_cast<IntPropBase*>(&property))
        number->setValue(-3 - int(seed));
    else if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(&property))
        bounded->setValue(bounded->maximum() == 3 ? 2 : 300);
    else if (auto* ratio = dynamic_cast<BoundedFloatPropBase*>(&property))
        ratio->setValue(0.25f + seed);
    else if (auto* real = dynamic_cast<FloatPropBase*>(&property))
        real->setValue(-0.75f - seed);
    else if (auto* colour = dynamic_cast<AbstractColorProp*>(&property))
        colour->setHsv({0.5f, 0.25f, 0.75f});
    else if (auto* path = dynamic_cast<FileProp*>(&property))
        path->setPath("models/lamps.kym");
    else if (auto* mask = dynamic_cast<LayersProp*>(&property))
        mask->setMask(0x5);
    else
        FAIL() << "a property of no known kind";
}

// Dynamic seeds start at 1, so a static and a dynamic property of the same index and kind get
// different numbers. Call this once per node: the other values are fixed by the index, but flags
// are toggled, and a second call would put them back to their defaults.
void perturbAll(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i), float(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        perturb(*node.dynamicProp(i), float(i + 1));
}

// Comparing the second record with the first checks the stored fields in one go, without a list of
// properties to maintain. The perturbed values matter here, because with defaults a field that was
// skipped on loading would still look right.
TEST(KymLampNodes, EachLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            const auto saved = make(key);
            perturbAll(*saved);
            saved->setName("sun");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = make(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "sun");
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// Three nodes take part: source holds the perturbed values the record is written from, loaded
// reads that record, and fresh keeps the defaults. A property must match source if the layout of
// that version stored it and fresh if it did not.
TEST(KymLampNodes, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
            const auto probe = make(key);
            const bool shadow = isShadow(*probe);
            for (std::uint16_t version = 0; version < probe->formatVersion(); ++version) {
                SCOPED_TRACE(std::string(key) + " version " + std::to_string(version) +
                             (encoding == Encoding::Text ? " text" : " binary"));
                const auto source = make(key);
                perturbAll(*source);
                const auto fresh = make(key);
                const auto loaded = make(key);
                // A number 9 is appended after the record as a marker. If the node reads one field
                // too many or too few, the reader stands at the wrong place and the 9 is not what
                // comes next. This is also what checks that dropped flags and counts are still
                // read past.
                const std::string record =
                    KymLampRecords::legacyRecord(*source, shadow, version, encoding == Encoding::Text) +
                    recordFrom(encoding, [](Kyed::DemoWriter& w) { w.write(std::int32_t(9)); });
                withReader(record, encoding, [&](Kyed::DemoReader& reader) {
                    loaded->readHeader(reader);
                    std::int32_t next = 0;
                    reader.read(next);
                    EXPECT_EQ(next, 9) << "the record took no more than its own";
                });
                // Starts with nothing marked, then marks what the layout stores. For the shadow
                // lamp's version 0 the statics 0, 2, 4 and 7 are marked, so 1, 3, 5, 6 and 8 must
                // keep their defaults. Dropped flags and counts mark nothing, as no property
                // receives them.
                std::vector<bool> statics(loaded->staticPropCount()),
                    dynamics(loaded->dynamicPropCount());
                bool colourNumbers = false;
                for (const auto& field : KymLampRecords::layout(shadow, version)) {
                    if (field.kind == KymLampRecords::Field::Static)
                        statics[field.index] = true;
                    else if (field.kind == KymLampRecords::Field::Dynamic)
                        dynamics[field.index] = true;
                    colourNumbers |= field.kind == KymLampRecords::Field::ColorNumbers;
                }
                for (std::uint32_t i = 0; i < statics.size(); ++i) {
                    Node& expected = statics[i] ? *source : *fresh;
                    EXPECT_EQ(propertyText(*loaded->staticProp(i)),
                              propertyText(*expected.staticProp(i)))
                        << "static " << i;
                }
                for (std::uint32_t i = 0; i < dynamics.size(); ++i) {
                    // A colour stored as three numbers can't be compared as property text, since
                    // the source is in HSV and the loaded one is in RGB. It is compared by its RGB
                    // values after the loop instead.
                    if (i == D::color && colourNumbers)
                        continue;
                    Node& expected = dynamics[i] ? *source : *fresh;
                    EXPECT_EQ(propertyText(*loaded->dynamicProp(i)),
                              propertyText(*expected.dynamicProp(i)))
                        << "dynamic " << i;
                }
                if (colourNumbers) {
                    const auto& colour = dynamic_cast<AbstractColorProp&>(*loaded->dynamicProp(D::color));
                    const auto& from = dynamic_cast<AbstractColorProp&>(*source->dynamicProp(D::color));
                    EXPECT_EQ(colour.colorModel(), 0) << "switched to RGB";
                    // A tolerance is needed because the source's HSV colour is converted to RGB
                    // before its three numbers are written.
                    EXPECT_NEAR(colour.rgba().r, from.rgba().r, 1e-6f);
                    EXPECT_NEAR(colour.rgba().g, from.rgba().g, 1e-6f);
                    EXPECT_NEAR(colour.rgba().b, from.rgba().b, 1e-6f);
                }
            }
        }
    }
}

// Old records number their animation blocks by stored field, not by present property. createBlock
// maps the stored number to a property index, or to -1 when no property takes the block; it must
// still make the block in that case, or the block's data would be left unread in the stream.
TEST(KymLampNodes, BlocksOfOlderRecordsReachTheirPropertiesAndTheColourNumbersAreDropped) {
    struct Case {
        const char* key;
        std::uint16_t version;
        bool colourNumbers;
    };
    for (const Case& c : {Case{"kym.lt", 0, true}, Case{"kym.lt", 1, true}, Case{"kym.lt", 2, false},
                          Case{"kym.lt.shadow", 3, true}, Case{"kym.lt.shadow", 4, false}}) {
        SCOPED_TRACE(std::string(c.key) + " version " + std::to_string(c.version));
        const auto node = make(c.key);
        // Three colour numbers stood where one colour property stands now, so such a record has
        // two more blocks than the node has dynamic properties: 10 instead of 8 for the plain
        // lamp, 16 instead of 14 for the shadow lamp.
        const std::uint32_t stored = node->dynamicPropCount() + (c.colourNumbers ? 2 : 0);
        for (std::uint32_t i = 0; i < stored; ++i) {
            std::unique_ptr<TimeBlock> block;
            const std::int32_t index = node->createBlock(i, c.version, block);
            ASSERT_NE(block, nullptr) << i << ": made, so that its data is read";
            // Stored numbers 1 to 3 are the red, green and blue values. A separate curve for one
            // channel has no place in a single colour property, so these blocks have no target.
            if (c.colourNumbers && i >= 1 && i <= 3) {
                EXPECT_EQ(index, -1) << i;
                continue;
            }
            // Past the colour the numbers shift down by two: stored block 4 goes to property 2
            // and, for the plain lamp, the last one, 9, goes to property 7.
            const std::uint32_t expected = c.colourNumbers && i > 3 ? i - 2 : i;
            EXPECT_EQ(index, std::int32_t(expected)) << i;
            EXPECT_TRUE(node->dynamicProp(expected)->acceptsBlock(block.get())) << i;
        }
        std::unique_ptr<TimeBlock> block;
        // The first number past the stored fields must throw, so a damaged record can't reach a
        // property that doesn't exist.
        EXPECT_THROW(node->createBlock(stored, c.version, block), std::runtime_error);
    }
}

// ---- Drawing over writer-made files. ----

// What one draw of the scene saw: the mode, the slots and their descriptors, the current lamp, and
// the values of the light in the first slot that holds a model lamp.
struct Seen {
    std::uint32_t mode = 0;
    // Kept for comparing addresses. The light's values are copied into the fields below during the
    // draw, because the lamp's slot is emptied again before drawScene returns to the test.
    std::array<const SceneSource::LightState*, SceneState::lightSlotCount> lights{};
    ShaderBank::LightSetup setup;
    const Kym::Lamp* currentLamp = nullptr;
    // Stays -1 when no slot holds a model lamp, which is how the tests recognise an unlit draw;
    // kind and the values after it then keep their initial values.
    int lampSlot = -1;
    std::int32_t kind = -1;
    Kyen::Vec3 position{};
    Kyen::Vec3 spotDirection{};
    float cosCutoff = 0, exponent = 0, energy = 0, distance = 0;
    Kyen::Rgba colour{};
    const void* id = nullptr;
};

// Stands at the lamp node's input in place of a real scene and takes a snapshot of the state on
// each draw. The number and order of the snapshots show how often the lamp node drew its scene and
// with which lights.
class RecordingScene : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                       Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "recording"; }
    void drawScene(SceneState& state) override {
        Seen s;
        s.mode = state.mode;
        s.setup = state.lightSetup;
        s.currentLamp = state.currentLamp;
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
            s.lights[i] = state.lights[i];
            // A non-null id marks a light that comes from a model lamp; the plain PointLightState
            // objects that tests use to fill slots are passed over. The test on lampSlot keeps the
            // first match if there are several.
            if (s.lampSlot < 0 && state.lights[i] != nullptr && state.lights[i]->id() != nullptr) {
                const SceneSource::LightState& l = *state.lights[i];
                s.lampSlot = int(i);
                s.kind = l.lightType();
                s.position = l.position();
                s.spotDirection = l.spotDirection();
                s.cosCutoff = l.spotCosCutoff();
                s.exponent = l.spotExponent();
                s.energy = l.energy();
                s.distance = l.distance();
                s.colour = l.color();
                s.id = l.id();
            }
        }
        // Stored before the throw, so the snapshot exists even when the draw ends in an exception.
        draws.push_back(s);
        if (throws)
            throw std::runtime_error("scene");
    }

    // Grows with each draw and is not reset by the scene, so tests clear it before the draw they
    // look at.
    std::vector<Seen> draws;
    bool throws = false;
};

// The pose is declared first and so destroyed last, after the scene and the folder. Nodes are
// locals of the tests and go before the scene they are connected to.
class KymLampFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const KyTest::SceneBody& body) {
        // The counter rises with each write, so no two files written in one test are given the
        // same number.
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Text, body), ++second_);
        return folder_.file(name);
    }

    // The node of key over the recording scene, on the file's lamp of index, loaded as a project
    // has it (init, no values copied).
    std::unique_ptr<Node> lampNode(const char* key, const std::string& path, int index = 0) {
        // File and index are set before init, because init is what looks the lamp up. Setting them
        // this way doesn't notify the node; a test that wants the effect of an editor change calls
        // staticPropChanged itself.
        auto node = make(key);
        dynamic_cast<FileProp&>(*node->staticProp(0)).setPath(path);
        dynamic_cast<IntPropBase&>(*node->staticProp(2)).setValue(index);
        EXPECT_TRUE(scene_.connect(node->input(0)->sink(0)));
        node->init();
        return node;
    }

    // The two node classes share no common base that this helper could ask for the lamp, so it
    // tries each in turn. The result is null when the node has found no lamp.
    static const Kym::Lamp* boundLamp(Node& node) {
        if (auto* plain = dynamic_cast<KymLightNode*>(&node))
            return plain->lamp().record();
        return dynamic_cast<KymShadowMapLightNode&>(node).lamp().record();
    }

    const Ky::ReferenceDriverPose pose_;
    ScratchDirectory folder_;
    long second_ = 5000;
    RecordingScene scene_;
};

// Five lamps, one of each kind of light, placed and turned.
void fiveLamps(KymWriter& w) {
    // The writing order gives the indices the tests use: Bulb 0, Sun 1, Beam 2, Sky 3, Panel 4.
    // Inserting a lamp in the middle would shift them.
    w.beginObject("lamp", "Bulb").word("loc").floats({1, 2, 3}).word("type").word("lamp").end();
    w.beginObject("lamp", "Sun").word("loc").floats({5, 5, 5}).word("rot").floats({90, 0, 0});
    w.word("type").word("sun").end();
    w.beginObject("lamp", "Beam").word("loc").floats({0, 0, 4}).word("type").word("spot").end();
    w.beginObject("lamp", "Sky").word("rot").floats({0, 90, 0}).word("type").word("hemi").end();
    w.beginObject("lamp", "Panel").word("loc").floats({0, 1, 0}).word("type").word("area").end();
}

// Compared with a tolerance, since the sines and cosines of a 90 degree turn are not exact in
// floating point.
void expectVec(const Kyen::Vec3& actual, const std::array<float, 3>& expected) {
    EXPECT_NEAR(actual.x, expected[0], 1e-5f);
    EXPECT_NEAR(actual.y, expected[1], 1e-5f);
    EXPECT_NEAR(actual.z, expected[2], 1e-5f);
}

// Slot 0 is filled beforehand so that the lamp has to search for a free slot and must leave the
// other light alone. Each lamp is then checked in its descriptor, its kind and its eye-space
// values, and the slot must be empty again afterwards.
TEST_F(KymLampFiles, EachLampTypeGivesItsLightInTheFirstFreeSlotInEyeSpace) {
    const std::string path = write("five.kym", fiveLamps);
    // The model-view turns 90 degrees about y ((x, y, z) to (z, y, -x)), then moves 10 back.
    const Matrix4 view = product(translationMatrix(0, 0, -10), eulerRotationMatrix({0, 90, 0}));
    struct Row {
        int index;
        std::int32_t descriptor, kind;
        std::array<float, 3> position, direction;
    };
    // For a point or spot lamp the position is moved by the view: (1, 2, 3) turns into (3, 2, -1),
    // and 10 back gives (3, 2, -11). For sun and hemi the position is a direction, so it is only
    // turned: +x becomes (0, 0, -1) without the -10, and the Sun's own location (5, 5, 5) has no
    // effect. Hemi is drawn as directional and area as point.
    const Row rows[] = {
        {0, Desc::Point, 1, {3, 2, -11}, {0, 0, 0}},   // at (1, 2, 3)
        {1, Desc::Directional, 0, {0, -1, 0}, {0, 0, 0}}, // +z turned 90 about x: -y
        {2, Desc::Spot, 2, {4, 0, -10}, {1, 0, 0}},    // at (0, 0, 4), +z
        {3, Desc::Directional, 0, {0, 0, -1}, {0, 0, 0}}, // +z turned 90 about y: +x
        {4, Desc::Point, 1, {0, 1, -10}, {0, 0, 0}},   // area at (0, 1, 0)
    };
    PointLightState taken;
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(key) + " lamp " + std::to_string(row.index));
            auto node = lampNode(key, path, row.index);
            // Set on the node after init, which copies nothing from the lamp, so these values are
            // what the light must report: 60 degrees gives a cosine of 0.5. They are set for the
            // other kinds too but compared only for the spot.
            setBounded(*node, D::cutoffAngle, 60);
            setBounded(*node, D::spotExponent, 12);
            SceneState state;
            std::copy(view.begin(), view.end(), state.modelview);
            state.lights[0] = &taken;
            state.lightSetup[0] = {Desc::Point, 0, 0};
            scene_.draws.clear();
            dynamic_cast<SceneSource&>(*node).drawScene(state);
            ASSERT_EQ(scene_.draws.size(), 1u);
            const Seen& seen = scene_.draws[0];
            EXPECT_EQ(seen.lampSlot, 1) << "slot 0 was taken";
            EXPECT_EQ(seen.setup[1].type, row.descriptor);
            EXPECT_EQ(seen.setup[1].flags, 0) << "no shadow flag without a map";
            EXPECT_EQ(seen.kind, row.kind);
            EXPECT_EQ(seen.id, boundLamp(*node));
            expectVec(seen.position, row.position);
            if (row.kind == 2) {
                expectVec(seen.spotDirection, row.direction);
                EXPECT_NEAR(seen.cosCutoff, 0.5f, 1e-6f);
                EXPECT_EQ(seen.exponent, 12.0f);
            }
            EXPECT_EQ(state.lights[1], nullptr) << "the slot comes back";
            EXPECT_EQ(state.lightSetup[1], Desc{});
            EXPECT_EQ(state.lights[0], &taken);
        }
    }
}

// In the preparation pass no depth map is drawn, yet the descriptor must already carry the shadow
// flag and the blur, so that the programs prepared are the ones later used with a map. A point
// lamp gets neither, even with a blur set on the node.
TEST_F(KymLampFiles, TheShadowLampPreparesItsShadowedProgramsAndPointLampsCastNone) {
    const std::string path = write("five.kym", fiveLamps);
    const std::pair<int, std::int32_t> cases[] = {
        {0, Desc::Point}, {1, Desc::Directional}, {2, Desc::Spot}};
    for (const auto& [index, type] : cases) {
        SCOPED_TRACE(index);
        auto node = lampNode("kym.lt.shadow", path, index);
        dynamic_cast<BoundedIntPropBase&>(*node->staticProp(KymShadowMapLightNodeSlots::depthBlur))
            .setValue(2);
        SceneState state;
        state.mode = SceneState::InitPass;
        scene_.draws.clear();
        dynamic_cast<SceneSource&>(*node).drawScene(state);
        ASSERT_EQ(scene_.draws.size(), 1u);
        const bool casts = type != Desc::Point;
        // The third value is the blur from the node. A sun thus gives {Directional, Shadow, 2},
        // and a point lamp gives {Point, 0, 0}.
        EXPECT_EQ(scene_.draws[0].setup[0], (Desc{type, std::uint8_t(casts ? Desc::Shadow : 0),
                                                  std::uint8_t(casts ? 2 : 0)}));
        EXPECT_EQ(scene_.draws[0].mode, SceneState::InitPass) << "no depth pass in preparation";
    }
}

// With no free slot the lamp node must still draw its scene once, and must not push out a light
// that an outer node has put there.
TEST_F(KymLampFiles, WithEverySlotTakenTheSceneDrawsUnlitAndUnchanged) {
    const std::string path = write("five.kym", fiveLamps);
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        SCOPED_TRACE(key);
        auto node = lampNode(key, path, 1);
        SceneState state;
        PointLightState lights[SceneState::lightSlotCount];
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i) {
            state.lights[i] = &lights[i];
            // The index goes into the flags to make the descriptors differ from one another, so a
            // shifted or overwritten entry can be told apart.
            state.lightSetup[i] = {Desc::Point, std::uint8_t(i), 0};
        }
        scene_.draws.clear();
        dynamic_cast<SceneSource&>(*node).drawScene(state);
        ASSERT_EQ(scene_.draws.size(), 1u);
        EXPECT_EQ(scene_.draws[0].lampSlot, -1);
        for (std::uint32_t i = 0; i < SceneState::lightSlotCount; ++i)
            EXPECT_EQ(scene_.draws[0].lights[i], &lights[i]);
        EXPECT_EQ(scene_.draws[0].setup, state.lightSetup);
    }
}

// Energy 0 means the lamp takes no slot at all. With prepareBoth on, the preparation pass draws
// the scene both with and without the lamp, so that an energy animated through 0 finds both
// variants ready; outside that pass the switch changes nothing.
TEST_F(KymLampFiles, EnergyZeroDrawsUnlitAndPrepareBothDrawsTheMatchingVariantLast) {
    const std::string path = write("five.kym", fiveLamps);
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        auto node = lampNode(key, path, 1);
        auto& scene = dynamic_cast<SceneSource&>(*node);
        // prepareBoth is the last static property of each lamp, index 8 in the shadow lamp and 4
        // in the plain one.
        auto& prepareBoth = dynamic_cast<BoolPropBase&>(*node->staticProp(isShadow(*node) ? 8 : 4));
        struct Case {
            float energy;
            bool both;
            std::uint32_t mode;
            std::vector<bool> lit;
        };
        // In preparation with both on, energy 1 draws unlit and then lit, while energy 0 draws lit
        // and then unlit. The variant that fits the present energy comes last in either case. The
        // other rows draw once, lit only if the energy is not 0.
        const Case cases[] = {
            {1, false, SceneState::NormalPass, {true}},
            {0, false, SceneState::NormalPass, {false}},
            {1, true, SceneState::NormalPass, {true}},
            {0, false, SceneState::InitPass, {false}},
            {1, true, SceneState::InitPass, {false, true}},
            {0, true, SceneState::InitPass, {true, false}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key) + " energy " + std::to_string(c.energy) + " both " +
                         std::to_string(c.both) + " mode " + std::to_string(c.mode));
            // One node serves the whole table, so energy and prepareBoth are set again for each
            // row.
            setBounded(*node, D::energy, c.energy);
            prepareBoth.setValue(c.both);
            SceneState state;
            state.mode = c.mode;
            scene_.draws.clear();
            node->setEvaluated(true); // no depth pass in this test
            scene.drawScene(state);
            ASSERT_EQ(scene_.draws.size(), c.lit.size());
            for (std::size_t i = 0; i < c.lit.size(); ++i)
                EXPECT_EQ(scene_.draws[i].lampSlot == 0, c.lit[i]) << i;
        }
    }
}

// A project stores its own energy, colour and angles, and init must not replace them with those of
// the model file. Only a change made through staticPropChanged, to certain properties, copies the
// lamp's values over the node's.
TEST_F(KymLampFiles, TheLampsValuesAreCopiedOnEditorChangesOnly) {
    const std::string path = write("spots.kym", [](KymWriter& w) {
        w.beginObject("lamp", "Narrow").word("type").word("spot").word("spotsize").f32(45);
        w.word("spotblend").f32(0.5f).word("color").floats({1, 0.5f, 0.25f}).word("energy").f32(3);
        w.word("distance").f32(20).word("linear").f32(0.25f).word("quadratic").f32(0.125f).end();
        w.beginObject("lamp", "Wide").word("type").word("spot").word("spotsize").f32(200).end();
    });
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        SCOPED_TRACE(key);
        auto node = lampNode(key, path, 0);
        ASSERT_NE(boundLamp(*node), nullptr);
        EXPECT_EQ(bounded(*node, D::cutoffAngle), 0.0f) << "init keeps the project's values";
        EXPECT_EQ(bounded(*node, D::energy), 1.0f);

        auto& index = dynamic_cast<IntPropBase&>(*node->staticProp(2));
        // The index hasn't changed; the call alone stands for an edit and sets off the copy. The
        // file's spot size is the full cone, so 45 becomes a cutoff of 22.5, and the blend of 0.5
        // becomes an exponent of 64, half of 128.
        node->staticPropChanged(&index);
        EXPECT_EQ(bounded(*node, D::cutoffAngle), 22.5f);
        EXPECT_EQ(bounded(*node, D::spotExponent), 64.0f);
        EXPECT_EQ(bounded(*node, D::energy), 3.0f);
        EXPECT_EQ(bounded(*node, D::distance), 20.0f);
        EXPECT_EQ(bounded(*node, D::linearAttenuation), 0.25f);
        EXPECT_EQ(bounded(*node, D::quadraticAttenuation), 0.125f);
        const auto& colour = dynamic_cast<AbstractColorProp&>(*node->dynamicProp(D::color));
        const auto& lampColour = boundLamp(*node)->color;
        EXPECT_EQ(colour.colorModel(), 1) << "set as RGB into the prop's own model";
        EXPECT_NEAR(colour.rgba().r, lampColour[0], 1e-5f);
        EXPECT_NEAR(colour.rgba().g, lampColour[1], 1e-5f);
        EXPECT_NEAR(colour.rgba().b, lampColour[2], 1e-5f);

        // The value is set first and the node told second, since the node reads the index when it
        // is notified.
        index.setValue(1);
        node->staticPropChanged(&index);
        EXPECT_EQ(bounded(*node, D::cutoffAngle), 90.0f) << "200 / 2, bounded";
        SceneState state;
        scene_.draws.clear();
        node->setEvaluated(true);
        dynamic_cast<SceneSource&>(*node).drawScene(state);
        ASSERT_EQ(scene_.draws.size(), 1u);
        // The comparison is exact although the cosine of a rounded right angle is not exactly zero
        // in floating point.
        EXPECT_EQ(scene_.draws[0].cosCutoff, 0.0f) << "cos 90 degrees, at least 0";

        // Changes that are not the file, layers or lamp keep the user's values.
        setBounded(*node, D::energy, 7);
        // Static 3 is the own-range flag, and null names no property at all. Both calls may
        // refresh the lamp but must leave the 7 set by hand.
        node->staticPropChanged(node->staticProp(3));
        node->staticPropChanged(nullptr);
        if (isShadow(*node)) {
            for (std::uint32_t i : {4u, 5u, 6u, 7u, 8u})
                node->staticPropChanged(node->staticProp(i));
        }
        EXPECT_EQ(bounded(*node, D::energy), 7.0f);
        if (!isShadow(*node)) {
            node->staticPropChanged(node->staticProp(KymLightNodeSlots::prepareBoth));
            // The energy falls from 7 back to 1, the value Wide has without giving one in the
            // file. The shadow lamp's counterpart, static 8, is in the list above that must not
            // copy.
            EXPECT_EQ(bounded(*node, D::energy), 1.0f) << "the plain lamp's prepareBoth copies too";
        }
    }
}

// The node's time runs from 0 to 1 over a range of frames. The range is the scene's by default and
// the lamp's own curve range when ownRange is on. The curve rises from 0 at frame 10 to 10 at
// frame 20.
TEST_F(KymLampFiles, TheTimeFollowsTheScenesAnimationOrTheLampsOwnRange) {
    const std::string path = write("moving.kym", [](KymWriter& w) {
        w.word("anim_bounds").u32(0).u32(20);
        w.beginObject("lamp", "Moving").curve({"linear", "const", "LocX", {{10, 0}, {20, 10}}});
        w.end();
    });
    auto node = lampNode("kym.lt", path);
    auto& lamp = static_cast<KymLightNode&>(*node);
    dynamic_cast<FloatPropBase&>(*node->dynamicProp(D::time)).setValue(0.75f);
    // Setting the time doesn't notify the node, so this call makes it evaluate the lamp again.
    // 0.75 of 0 to 20 is frame 15, halfway between the two keys, hence 5.
    node->staticPropChanged(nullptr);
    EXPECT_NEAR(lamp.lamp().location()[0], 5, 1e-4f) << "frame 15 of the scene's 0 to 20";
    // With the lamp's range of 10 to 20, a time of 0.75 is frame 17.5, where the curve stands at
    // 7.5.
    lamp.ownRange().setValue(true);
    node->staticPropChanged(&lamp.ownRange());
    EXPECT_NEAR(lamp.lamp().location()[0], 7.5f, 1e-4f) << "three quarters of 10 to 20";
}

// A lamp may be missing because its layer is masked out or because its file can't be read. In
// these cases the node has to stay usable: it binds nothing, draws its scene once without a light
// and still reports its path through collectFiles.
TEST_F(KymLampFiles, LampsThatCannotBeFoundLeaveTheSceneUnlit) {
    const std::string layered = write("layered.kym", [](KymWriter& w) {
        w.beginObject("lamp", "Up").word("layers").u32(4).end();
    });
    write("broken.kym", [](KymWriter& w) { w.word("bogus"); });
    // Capturing starts before the nodes are made, because the messages counted at the end come
    // while they load their files.
    const ScopedLogCapture capture;
    for (const std::string& path : {layered, folder_.file("broken.kym"),
                                    folder_.file("missing.kym"), std::string()}) {
        for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
            SCOPED_TRACE(std::string(key) + " " + path);
            auto node = lampNode(key, path);
            if (path == layered) {
                EXPECT_NE(boundLamp(*node), nullptr);
                // The lamp is on layer value 4, which the default mask includes. Mask 3 shares no
                // bit with 4, so the lamp drops out on the change; the check before it shows that
                // it was bound until then.
                dynamic_cast<LayersProp&>(*node->staticProp(1)).setMask(3);
                node->staticPropChanged(node->staticProp(1));
            }
            EXPECT_EQ(boundLamp(*node), nullptr);
            scene_.draws.clear();
            SceneState state;
            dynamic_cast<SceneSource&>(*node).drawScene(state);
            ASSERT_EQ(scene_.draws.size(), 1u);
            EXPECT_EQ(scene_.draws[0].lampSlot, -1);
            std::set<std::string> files;
            node->collectFiles(files);
            EXPECT_EQ(files.count(path), 1u);
        }
    }
    // Two unreadable files times two nodes gives 4. A lamp hidden by its layer logs nothing, and
    // neither does the draw repeat the message.
    EXPECT_EQ(capture.messages().size(), 4u) << "the broken and the missing file, each node";
}

// The slot and the current lamp have to be restored while the exception passes through the node,
// as a later draw with the same state would otherwise find a light left over from this one.
TEST_F(KymLampFiles, TheSlotComesBackWhenTheSceneThrows) {
    const std::string path = write("five.kym", fiveLamps);
    for (const char* key : {"kym.lt", "kym.lt.shadow"}) {
        SCOPED_TRACE(key);
        auto node = lampNode(key, path, 2);
        scene_.throws = true;
        SceneState state;
        EXPECT_THROW(dynamic_cast<SceneSource&>(*node).drawScene(state), std::runtime_error);
        // The scene belongs to the fixture and serves both nodes, so the switch is put back before
        // the next round.
        scene_.throws = false;
        EXPECT_EQ(state.lights[0], nullptr);
        EXPECT_EQ(state.lightSetup[0], Desc{});
        EXPECT_EQ(state.currentLamp, nullptr);
    }
}

} // namespace

} // namespace kym_lamp_nodes_test
