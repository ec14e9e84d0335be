#pragma once
// KymLampNode: what the model lamps ("kym.lt", "kym.lt.shadow") share. Each picks one lamp of a
// model file by an index among the lamps on its layers, follows the lamp's animated location and
// rotation at its time (a fraction of the scene's animation, or of the lamp's own key range), and
// puts the lamp as a light into the first free light slot of the scene state while its scene
// input draws (effect/core/scene/light_slot_guard.h): a point light for point, area and photon
// lamps, a directional light for sun and hemi lamps, a spot light for spot lamps. Colour, energy,
// distance, attenuations and the spot's shape come from the node's own properties, which take
// the lamp's values when the user picks another file, layer mask or lamp (not when a project is
// read).
//
// Positions are the lamp's location in eye space; a directional light's position and a spot's
// direction are the lamp's +z axis (R (0, 0, 1), R = Rz Ry Rx of its rotation) in eye space,
// pointing from the scene towards the lamp. The light state carries the lamp as its id.
//
// The traversal (drawScene): in a preparation pass with prepareBoth, the scene lit and unlit,
// the variant matching the energy last; otherwise lit unless the energy is exactly 0. Without a
// lamp, or with every slot taken, the scene draws without the light. A file that fails to load
// leaves the node without a lamp and its text in the log. Drawing allocates nothing. Main thread
// only.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/light_slot_guard.h"
#include "effect/core/scene/plain_light_states.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_filter_node.h"
#include "effect/kym/scene/kym_loading.h"
#include "effect/kym/scene/object_ref.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed::Effect {

// The dynamic properties of both lamp nodes; the shadow lamp adds its projections' planes.
struct KymLampSlots {
    enum DynamicProps : std::uint32_t {
        time,
        color,
        energy,               // 0 to FLT_MAX; 0 switches the light off
        distance,             // 0.01 to FLT_MAX
        spotExponent,         // 0 to 128
        cutoffAngle,          // degrees (half the cone), 0 to 90
        linearAttenuation,    // 0 to FLT_MAX
        quadraticAttenuation, // 0 to FLT_MAX
        left,                 // the directional shadow box
        right,
        bottom,
        top,
        nearPlane, // of both shadow projections
        farPlane,
    };
};

namespace Detail {
template <auto Slot> using KymLampBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using KymLampFloat = FloatPropImpl<SlotTag<Slot>>;
using KymLampTime = KymLampFloat<KymLampSlots::time>;
using KymLampColor = ColorPropImpl<SlotTag<KymLampSlots::color>>;
using KymLampEnergy = KymLampBounded<KymLampSlots::energy>;
using KymLampDistance = KymLampBounded<KymLampSlots::distance>;
using KymLampSpotExponent = KymLampBounded<KymLampSlots::spotExponent>;
using KymLampCutoffAngle = KymLampBounded<KymLampSlots::cutoffAngle>;
using KymLampLinear = KymLampBounded<KymLampSlots::linearAttenuation>;
using KymLampQuadratic = KymLampBounded<KymLampSlots::quadraticAttenuation>;
} // namespace Detail

namespace Kym {

// The light a lamp type gives: its descriptor type and the light state's kind (0 directional,
// 1 point, 2 spot). Point, area, photon and unknown types give point lights.
struct LampLight {
    std::int32_t descriptorType;
    std::int32_t kind;

    bool directional() const { return kind == 0; }
    bool spot() const { return kind == 2; }
    // Directional and spot lights cast shadows; point lights do not.
    bool castsShadow() const { return kind != 1; }
};
LampLight lampLight(std::int32_t lampType);

// R (0, 0, 1) of the reference's rotation: the lamp's +z axis in node space.
Vector3 lampAxis(const ObjectRef& lamp);

// max(0, cos(degrees x 0.017453292)) in single precision.
float spotCosCutoff(float degrees);

// The colour of the oldest lamp records: three numbers in [0, 1] (red, green, blue, each clamped
// and checked on reading), put into the colour property in its RGB model.
void readLegacyLampColor(DemoReader& reader, AbstractColorProp& color);

// Animation blocks of records whose colour was three numbers after the time: for one of those
// numbers (stored indices 1 to 3) a block of a number in [0, 1] is made, so that its data is read
// and dropped, and the answer is true; otherwise false.
bool dropLegacyColorBlock(std::uint32_t storedIndex, std::unique_ptr<TimeBlock>& block);
// The current index of the other properties of such records: the time stays, the later ones move
// back by two.
std::uint32_t legacyLampPropIndex(std::uint32_t storedIndex);

} // namespace Kym

// Slots: the node's slot names, with the static properties file, layers, lampIndex, ownRange and
// prepareBoth; State: a KymLampState.
template <class Slots, class State, class StaticProps, class DynamicProps>
class KymLampNode : public SceneFilterNode<StaticProps, DynamicProps> {
public:
    void collectFiles(std::set<std::string>& files) override;
    // Loads the file and binds the lamp, keeping the properties read from the project.
    void init() override { this->staticPropChanged(nullptr); }
    void drawScene(SceneState& state) override;

    FileProp& file() { return *this->template typedStaticProp<Slots::file>(); }
    LayersProp& layers() { return *this->template typedStaticProp<Slots::layers>(); }
    IntPropBase& lampIndex() { return *this->template typedStaticProp<Slots::lampIndex>(); }
    BoolPropBase& ownRange() { return *this->template typedStaticProp<Slots::ownRange>(); }
    BoolPropBase& prepareBoth() { return *this->template typedStaticProp<Slots::prepareBoth>(); }

    // The bound lamp (unbound without one).
    const Kym::LampInstance& lamp() const { return lamp_; }
    const State& lightState() const { return light_; }

protected:
    // One unnamed scene sink; no file, every layer, lamp 0, the scene's timeline, prepareBoth
    // off; time 0, white (HSV (0, 0, 1)), energy 1, distance 100, spot exponent 0, cut-off 0,
    // attenuations 0.
    KymLampNode();

    // The scene with the light (lit) or without it.
    virtual void drawLit(SceneState& state, bool lit) = 0;

    // Unbinds the lamp, loads the file and binds the lamp of the index on the layers, evaluates
    // it; with copyValues and a lamp, copies its record into the dynamic properties.
    void reload(bool copyValues);
    // The lamp's channels at the node's time; nothing without a lamp.
    void evaluateLamp();
    // Fills the light state from the properties, the bound lamp and the state's model-view, and
    // answers the lamp's light (which the caller turns into a descriptor). Needs a bound lamp.
    Kym::LampLight fill(const SceneState& state);

    // The animation block of a record whose colour is one property from version firstRgbVersion
    // on; the older records' three colour numbers get blocks that are read and dropped (-1), and
    // their later properties move back by two.
    std::int32_t createLampBlock(std::uint32_t storedIndex, std::uint16_t version,
                                 std::uint16_t firstRgbVersion, std::unique_ptr<TimeBlock>& block) {
        using Base = SceneFilterNode<StaticProps, DynamicProps>;
        if (version >= firstRgbVersion)
            return Base::createBlock(storedIndex, version, block);
        if (Kym::dropLegacyColorBlock(storedIndex, block))
            return -1;
        return Base::createBlock(Kym::legacyLampPropIndex(storedIndex), version, block);
    }

    // The start of an older record: the file, the layers (from version layersFrom on), the lamp
    // index and the own-range flag (from version ownRangeFrom on).
    void readOlderStart(DemoReader& reader, std::uint16_t version, std::uint16_t layersFrom,
                        std::uint16_t ownRangeFrom) {
        readEachProp(reader, {&file()});
        if (version >= layersFrom)
            readEachProp(reader, {&layers()});
        readEachProp(reader, {&lampIndex()});
        if (version >= ownRangeFrom)
            readEachProp(reader, {&ownRange()});
    }

    template <std::uint32_t Slot> float dynamicValue() const {
        return this->template typedDynamicProp<Slot>()->value();
    }

    State light_;
    Kym::LampInstance lamp_;
};

template <class Slots, class State, class StaticProps, class DynamicProps>
KymLampNode<Slots, State, StaticProps, DynamicProps>::KymLampNode() {
    using D = KymLampSlots;
    file().init("", "");
    layers().init("", 0xFFFFF);
    lampIndex().init("", 0);
    ownRange().init("", false);
    prepareBoth().init("", false);
    this->template typedDynamicProp<D::time>()->init("", 0.0f);
    this->template typedDynamicProp<D::color>()->init("", Hsv{0, 0, 1});
    this->template typedDynamicProp<D::energy>()->init("", 0, FLT_MAX, 1);
    this->template typedDynamicProp<D::distance>()->init("", 0.01f, FLT_MAX, 100);
    this->template typedDynamicProp<D::spotExponent>()->init("", 0, 128, 0);
    this->template typedDynamicProp<D::cutoffAngle>()->init("", 0, 90, 0);
    this->template typedDynamicProp<D::linearAttenuation>()->init("", 0, FLT_MAX, 0);
    this->template typedDynamicProp<D::quadraticAttenuation>()->init("", 0, FLT_MAX, 0);
}

template <class Slots, class State, class StaticProps, class DynamicProps>
void KymLampNode<Slots, State, StaticProps, DynamicProps>::collectFiles(
    std::set<std::string>& files) {
    files.insert(file().path());
    if (lamp_.scene())
        lamp_.scene()->collectFiles(files);
}

template <class Slots, class State, class StaticProps, class DynamicProps>
void KymLampNode<Slots, State, StaticProps, DynamicProps>::drawScene(SceneState& state) {
    const bool lit = dynamicValue<KymLampSlots::energy>() != 0.0f;
    if ((state.mode & SceneState::InitPass) != 0 && prepareBoth().value()) {
        drawLit(state, !lit);
        drawLit(state, lit);
        return;
    }
    drawLit(state, lit);
}

template <class Slots, class State, class StaticProps, class DynamicProps>
void KymLampNode<Slots, State, StaticProps, DynamicProps>::reload(bool copyValues) {
    lamp_.clear();
    const Kym::ScenePtr scene = Kym::loadKymLogged(file().path());
    if (!scene)
        return;
    if (const Kym::Lamp* found = scene->findLamp(lampIndex().value(), layers().mask()))
        lamp_.bind(scene, found);
    evaluateLamp();
    const Kym::Lamp* lamp = lamp_.record();
    if (!copyValues || lamp == nullptr)
        return;
    using D = KymLampSlots;
    this->template typedDynamicProp<D::color>()->setRgb(
        {lamp->color[0], lamp->color[1], lamp->color[2]});
    this->template typedDynamicProp<D::energy>()->setValue(lamp->energy);
    this->template typedDynamicProp<D::distance>()->setValue(lamp->distance);
    this->template typedDynamicProp<D::spotExponent>()->setValue(lamp->spotBlend * 128);
    this->template typedDynamicProp<D::cutoffAngle>()->setValue(lamp->spotSize * 0.5f);
    this->template typedDynamicProp<D::linearAttenuation>()->setValue(lamp->linear);
    this->template typedDynamicProp<D::quadraticAttenuation>()->setValue(lamp->quadratic);
}

template <class Slots, class State, class StaticProps, class DynamicProps>
void KymLampNode<Slots, State, StaticProps, DynamicProps>::evaluateLamp() {
    if (!lamp_.bound())
        return;
    const double t = dynamicValue<KymLampSlots::time>();
    if (ownRange().value())
        lamp_.evaluateNormalized(t);
    else
        lamp_.evaluate(0, t);
}

template <class Slots, class State, class StaticProps, class DynamicProps>
Kym::LampLight KymLampNode<Slots, State, StaticProps, DynamicProps>::fill(const SceneState& state) {
    using D = KymLampSlots;
    const Kym::Lamp* lamp = lamp_.record();
    const Kym::LampLight kind = Kym::lampLight(lamp->type);
    light_.setColor(this->template typedDynamicProp<D::color>()->outputRgba());
    light_.setEnergy(dynamicValue<D::energy>());
    light_.setLinearAttenuation(dynamicValue<D::linearAttenuation>());
    light_.setQuadraticAttenuation(dynamicValue<D::quadraticAttenuation>());
    light_.setDistance(dynamicValue<D::distance>());
    light_.setLamp(lamp);
    light_.setKind(kind.kind);
    if (kind.directional()) {
        light_.setPosition(eyeSpaceDirection(state.modelview, Kym::lampAxis(lamp_)));
        return kind;
    }
    light_.setPosition(eyeSpacePosition(state.modelview, lamp_.location()));
    if (kind.spot()) {
        light_.setSpotDirection(eyeSpaceDirection(state.modelview, Kym::lampAxis(lamp_)));
        light_.setSpotCosCutoff(Kym::spotCosCutoff(dynamicValue<D::cutoffAngle>()));
        light_.setSpotExponent(dynamicValue<D::spotExponent>());
    }
    return kind;
}

} // namespace Kyed::Effect
