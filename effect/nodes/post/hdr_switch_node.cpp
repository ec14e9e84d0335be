/*
 * Forwards a scene draw with the state's HDR flag replaced by the node's own property. A scope
 * object restores the caller's flag on every way out, and old records are read through a separate
 * path that fills only what they contain.
 */
#include "effect/nodes/post/hdr_switch_node.h"

#include "effect/core/scene/scene_state.h"
#include "effect/nodes/post/blur_records.h"

namespace Kyed::Effect {

namespace {

// The state's HDR flag, given back when the scope ends.
class SavedHdrFlag {
public:
    explicit SavedHdrFlag(SceneState& state) : state_(state), saved_(state.hdr) {}
    ~SavedHdrFlag() { state_.hdr = saved_; }
    SavedHdrFlag(const SavedHdrFlag&) = delete;
    SavedHdrFlag& operator=(const SavedHdrFlag&) = delete;

private:
    SceneState& state_;
    std::uint8_t saved_;
};

} // namespace

HdrSwitchNode::HdrSwitchNode() {
    typedInput<HdrSwitchNodeSlots::scene>()->configure("", 1, 1, 1);
    typedStaticProp<HdrSwitchNodeSlots::bothInInit>()->init("", false);
    typedDynamicProp<HdrSwitchNodeSlots::hdrOn>()->init("", true);
}

void HdrSwitchNode::readProps(DemoReader& reader, std::uint16_t version) {
    // Version 1 fills just hdrOn, so bothInInit keeps the false set by the constructor; version 0
    // reads nothing and both defaults stand.
    if (version >= currentVersion)
        Node::readProps(reader, version);
    else if (version == 1)
        BlurRecords::readDynamic(*this, reader, HdrSwitchNodeSlots::hdrOn,
                                 HdrSwitchNodeSlots::hdrOn);
}

void HdrSwitchNode::drawScene(SceneState& state) {
    auto& input = *typedInput<HdrSwitchNodeSlots::scene>();
    SceneSource* scene = input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
    if (scene == nullptr)
        return;
    const SavedHdrFlag saved(state);
    const bool on = typedDynamicProp<HdrSwitchNodeSlots::hdrOn>()->value();
    if ((state.mode & SceneState::InitPass) != 0 &&
        typedStaticProp<HdrSwitchNodeSlots::bothInInit>()->value()) {
        // The opposite state goes first, so the traversal ends with the nodes below having last
        // seen the flag they will be played with.
        state.hdr = on ? 0 : 1;
        scene->drawScene(state);
    }
    state.hdr = on ? 1 : 0;
    scene->drawScene(state);
}

} // namespace Kyed::Effect
