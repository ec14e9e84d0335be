#pragma once
// "kym.lt" ("kym-light" in older files): a lamp of a model file as a light over the scene of its
// input (kym_lamp_node.h). Its records of versions 0 to 3 hold fewer properties, the oldest two
// the colour as three numbers.

#include "effect/core/graph/unique_tag.h"
#include "effect/kym/draw/kym_light_states.h"
#include "effect/kym/nodes/kym_lamp_node.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct KymLightNodeSlots : KymLampSlots {
    enum StaticProps : std::uint32_t {
        file,
        layers,
        lampIndex,   // among the lamps on the layers; wraps
        ownRange,    // the time over the lamp's own key range instead of the scene's animation
        prepareBoth, // preparation passes draw the scene lit and unlit
    };
};

namespace Detail {
template <auto Slot> using KymLightFlag = BoolPropImpl<SlotTag<Slot>>;
using KymLightStatics =
    StaticPropTypes<FilePropImpl<SlotTag<KymLightNodeSlots::file>>,
                    LayersPropImpl<SlotTag<KymLightNodeSlots::layers>>,
                    IntPropImpl<SlotTag<KymLightNodeSlots::lampIndex>>,
                    KymLightFlag<KymLightNodeSlots::ownRange>,
                    KymLightFlag<KymLightNodeSlots::prepareBoth>>;
using KymLightDynamics =
    DynamicPropTypes<KymLampTime, KymLampColor, KymLampEnergy, KymLampDistance,
                     KymLampSpotExponent, KymLampCutoffAngle, KymLampLinear, KymLampQuadratic>;
} // namespace Detail

class KymLightNode : public KymLampNode<KymLightNodeSlots, KymLightState, Detail::KymLightStatics,
                                        Detail::KymLightDynamics> {
public:
    static constexpr const char* key = "kym.lt";
    static constexpr const char* olderKeys[] = {"kym-light"};
    static constexpr std::uint16_t currentFormatVersion = 4;

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: file, lamp index, time, the colour as three numbers, energy to the quadratic
    // attenuation; 1 adds the layers; 2 keeps the colour property; 3 adds ownRange.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Versions 0 and 1 stored three colour numbers after the time: their blocks are read and dropped, the
    // later ones move to their properties.
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    // None: reloads; the file, layers, lamp index or prepareBoth: reloads and takes the lamp's
    // values; ownRange: evaluates the lamp anew.
    void staticPropChanged(StaticProperty* property) override;

protected:
    void drawLit(SceneState& state, bool lit) override;
};

// Registers "kym.lt", then "kym-light", and lists "kym.lt" in the empty category.
void registerKymLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
