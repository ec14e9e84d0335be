/*
 * Puts a model file's lamp as a light over the input scene, and reads the node's older records.
 * The shared base loads the lamp and decides between lit and unlit; drawLit here does the drawing.
 */
#include "effect/kym/nodes/kym_light_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/read_each_prop.h"

namespace Kyed::Effect {

void KymLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        KymLampNode::readProps(reader, version);
        return;
    }
    readOlderStart(reader, version, 1, 3);
    readEachProp(reader, {typedDynamicProp<KymLightNodeSlots::time>()});
    if (version >= 2)
        readEachProp(reader, {typedDynamicProp<KymLightNodeSlots::color>()});
    else
        Kym::readLegacyLampColor(reader, *typedDynamicProp<KymLightNodeSlots::color>());
    // Relies on the slot order from energy (2) to quadraticAttenuation (7) being the stored order;
    // reordering the enum would misread old records.
    for (std::uint32_t i = KymLightNodeSlots::energy; i <= KymLightNodeSlots::quadraticAttenuation;
         ++i)
        readEachProp(reader, {dynamicProp(i)});
}

std::int32_t KymLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                       std::unique_ptr<TimeBlock>& block) {
    return createLampBlock(storedIndex, version, 2, block);
}

void KymLightNode::staticPropChanged(StaticProperty* property) {
    // Only the timing changes, so the bound lamp and the edited values stay.
    if (property == &ownRange())
        evaluateLamp();
    else
        reload(property != nullptr);
}

void KymLightNode::drawLit(SceneState& state, bool lit) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    // Also keeps an unbound lamp from reaching the record access below.
    if (!lit || !lamp_.bound()) {
        input->drawScene(state);
        return;
    }
    const Kym::LampLight light = Kym::lampLight(lamp_.record()->type);
    drawWithLight(*input, state, light_, {light.descriptorType, 0, 0}, [&] {
        // Evaluation precedes fill, which reads the lamp's current location and rotation.
        evaluateLamp();
        fill(state);
    });
}

void registerKymLightNode(NodeRegistry& registry) {
    registerNodeClasses<KymLightNode>(registry);
    listInEmptyCategory<KymLightNode>(registry);
}

} // namespace Kyed::Effect
