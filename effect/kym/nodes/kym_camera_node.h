#pragma once
// "kym-camera": a drawing node that looks at its scene input through a camera of a model file.
// The camera is chosen by an animatable index among the file's cameras on the selected layers and
// evaluated at the node's time (over the scene's animation, or over the camera's own key range);
// its projection and view go into GL and into a fresh scene state for the scene's draw. Without a
// camera the scene is drawn with identity matrices; through a camera whose matrices are not
// finite nothing is drawn that frame. An optional depth-only pre-pass draws the scene once with
// colour writes off first. Afterwards the model-view is the identity and the projection stays the
// camera's.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"
#include "effect/kym/scene/indexed_binding.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct KymCameraNodeSlots {
    enum StaticProps : std::uint32_t { file, layers, depthPrePass, ownRange };
    enum DynamicProps : std::uint32_t { time, cameraIndex };
    enum Inputs : std::uint32_t { scene };
};

class KymCameraNode
    : public NodeImpl<DrawSource, InputTypes<SinkImpl<StreamType_scene, SceneSource>>,
                      StaticPropTypes<FilePropImpl<SlotTag<KymCameraNodeSlots::file>>,
                                      LayersPropImpl<SlotTag<KymCameraNodeSlots::layers>>,
                                      BoolPropImpl<SlotTag<KymCameraNodeSlots::depthPrePass>>,
                                      BoolPropImpl<SlotTag<KymCameraNodeSlots::ownRange>>>,
                      DynamicPropTypes<FloatPropImpl<SlotTag<KymCameraNodeSlots::time>>,
                                       IntPropImpl<SlotTag<KymCameraNodeSlots::cameraIndex>>>> {
public:
    static constexpr const char* key = "kym-camera";
    static constexpr std::uint16_t version = 3;

    // One scene sink; no file, every layer, no pre-pass, the scene's timeline, time 0, camera 0.
    KymCameraNode();

    const char* label() const override { return "kym.cam"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return version; }
    // Older records hold fewer static properties (file; then layers, the pre-pass, own range).
    void readProps(DemoReader& reader, std::uint16_t storedVersion) override;
    void collectFiles(std::set<std::string>& files) override;
    // Binds the camera, then lets the scene prepare itself in the default GL state.
    void init() override;
    // The depth pre-pass when asked for, then the normal pass.
    void render() override;
    // Any change: loads the file again and binds the camera anew.
    void staticPropChanged(StaticProperty* property) override;

    FileProp& file() { return *typedStaticProp<KymCameraNodeSlots::file>(); }
    LayersProp& layers() { return *typedStaticProp<KymCameraNodeSlots::layers>(); }
    BoolPropBase& depthPrePass() { return *typedStaticProp<KymCameraNodeSlots::depthPrePass>(); }
    BoolPropBase& ownRange() { return *typedStaticProp<KymCameraNodeSlots::ownRange>(); }
    FloatPropBase& time() { return *typedDynamicProp<KymCameraNodeSlots::time>(); }
    IntPropBase& cameraIndex() { return *typedDynamicProp<KymCameraNodeSlots::cameraIndex>(); }

    // The bound camera (unbound without one).
    const Kym::CameraInstance& camera() const { return camera_.instance(); }

private:
    void evaluate();
    void draw(std::uint32_t mode);
    // The scene seen through the camera: the source of the scene input's sink, or null.
    SceneSource* sceneSource();

    Kym::CameraBinding camera_;
};

// Registers "kym-camera", outside the category tree.
void registerKymCameraNode(NodeRegistry& registry);

} // namespace Kyed::Effect
