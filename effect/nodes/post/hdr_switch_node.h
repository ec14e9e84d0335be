#pragma once
// The HDR switch ("hdr-switch"): a scene filter that sets the HDR flag of the scene state while its
// scene draws, so that the scene shaders below build their programs with or without HDR output.
// In the initialisation traversal it can draw its scene twice, first with the opposite flag and
// then with its own, so that the nodes below meet both states before playing starts. The caller's
// flag comes back afterwards, also when the scene throws. Owns no GL objects.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

struct HdrSwitchNodeSlots {
    enum Inputs : std::uint32_t { scene };
    enum StaticProps : std::uint32_t { bothInInit };
    enum DynamicProps : std::uint32_t { hdrOn };
};

// Properties, both unnamed: static "traverse both states in the initialisation traversal"
// (false), dynamic "HDR on" (true).
class HdrSwitchNode final
    : public NodeImpl<SceneSource, InputTypes<SinkImpl<StreamType_scene, SceneSource>>,
                      StaticPropTypes<BoolPropImpl<SlotTag<HdrSwitchNodeSlots::bothInInit>>>,
                      DynamicPropTypes<BoolPropImpl<SlotTag<HdrSwitchNodeSlots::hdrOn>>>> {
public:
    static constexpr const char* key = "hdr-switch";
    // Records of version 1 hold only the dynamic flag; version 0 holds nothing.
    static constexpr std::uint16_t currentVersion = 2;

    HdrSwitchNode();

    const char* label() const override { return "hdr"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    void drawScene(SceneState& state) override;
};

} // namespace Kyed::Effect
