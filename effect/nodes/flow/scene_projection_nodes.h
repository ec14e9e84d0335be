#pragma once
// The projection scene nodes: drawing nodes that start a fresh scene state, put a projection
// (and, for "project", a view matrix) into it and into GL, and draw the scene of their scene input
// with it, optionally after a depth-only pre-pass with colour writes off.
//
// "sg-ortho" and "sg-perspex" build an orthographic or perspective projection P from their own
// animatable values; a matrix source X on their optional matrix input multiplies onto it (P x X).
// They load only the GL projection and leave the GL model-view and the state's model-view alone.
// "project" takes the projection and the view from matrix sources, one sink of each of its two
// matrix inputs chosen by one animatable index (wrapped into each input's sink count), loads both
// and ends with the identity model-view; it draws the scene in the pass mode it stores, mode 4
// once only, depth only. A stored mode outside the four passes draws the normal pass.
//
// All three leave the matrix mode at GL_MODELVIEW. Their init lets the scene prepare itself: one
// draw in the preparation pass inside the default GL state, which is put back afterwards.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

using MatrixSink = SinkImpl<StreamType_matrix, MatrixSource>;
using SceneSink = SinkImpl<StreamType_scene, SceneSource>;

// The record version that added the depth pre-pass flag (and the pass mode of "project").
constexpr std::uint16_t sceneProjectionFormatVersion = 1;

struct SgProjectionNodeSlots {
    enum Inputs : std::uint32_t { matrix, scene };
    enum StaticProps : std::uint32_t { depthPrePass };
};

// What "sg-ortho" and "sg-perspex" share: an optional matrix input (no sink at first), a scene
// input with one sink, the pre-pass flag (off) and the dynamic properties of the projection.
template <class... DynamicProps>
class SgProjectionNodeImpl
    : public NodeImpl<DrawSource, InputTypes<MatrixSink, SceneSink>,
                      StaticPropTypes<BoolPropImpl<SlotTag<SgProjectionNodeSlots::depthPrePass>>>,
                      DynamicPropTypes<DynamicProps...>> {
public:
    SgProjectionNodeImpl();

    std::uint16_t formatVersion() const override { return sceneProjectionFormatVersion; }
    // Version 0 records hold the projection's values alone; the pre-pass flag stays off.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Without a scene nothing; else one draw in the preparation pass in the default GL state.
    void init() override;
    // The depth pre-pass when the flag is on, then the normal pass.
    void render() override;

    BoolPropBase& depthPrePass() {
        return *this->template typedStaticProp<SgProjectionNodeSlots::depthPrePass>();
    }

private:
    // The projection of the current property values.
    virtual Matrix4 projection() = 0;
    void draw(std::uint32_t mode);
};

struct SgOrthoNodeSlots {
    enum DynamicProps : std::uint32_t { left, right, bottom, top, nearPlane, farPlane };
};

struct SgPerspectiveNodeSlots {
    // fovy: the vertical field of view in degrees; aspect: width over height, or the viewport's
    // when it is not above 0.
    enum DynamicProps : std::uint32_t { fovy, aspect, nearPlane, farPlane };
};

using SgOrthoNodeBase = SgProjectionNodeImpl<
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::left>>, FloatPropImpl<SlotTag<SgOrthoNodeSlots::right>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::bottom>>, FloatPropImpl<SlotTag<SgOrthoNodeSlots::top>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::nearPlane>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::farPlane>>>;

using SgPerspectiveNodeBase =
    SgProjectionNodeImpl<FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::fovy>>,
                         FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::aspect>>,
                         FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::nearPlane>>,
                         FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::farPlane>>>;

class SgOrthoNode : public SgOrthoNodeBase {
public:
    static constexpr const char* key = "sg-ortho";

    // The box from (-1, -1, -1) to (1, 1, 1).
    SgOrthoNode();
    const char* label() const override { return "ortho"; }
    const char* typeKey() const override { return key; }

private:
    Matrix4 projection() override;
};

class SgPerspectiveNode : public SgPerspectiveNodeBase {
public:
    static constexpr const char* key = "sg-perspex";

    // Field of view 70, aspect 0 (the viewport's), planes at 0.1 and 10.
    SgPerspectiveNode();
    const char* label() const override { return "perspex"; }
    const char* typeKey() const override { return key; }

private:
    // With the aspect of the viewport last set through glStateCache when the property is not
    // above 0.
    Matrix4 projection() override;
};

struct SceneProjectionNodeSlots {
    enum Inputs : std::uint32_t { scene, projections, views };
    enum StaticProps : std::uint32_t { passMode, depthPrePass };
    enum DynamicProps : std::uint32_t { index };
};

class SceneProjectionNode
    : public NodeImpl<
          DrawSource, InputTypes<SceneSink, MatrixSink, MatrixSink>,
          StaticPropTypes<EnumPropImpl<SlotTag<SceneProjectionNodeSlots::passMode>>,
                          BoolPropImpl<SlotTag<SceneProjectionNodeSlots::depthPrePass>>>,
          DynamicPropTypes<IntPropImpl<SlotTag<SceneProjectionNodeSlots::index>>>> {
public:
    static constexpr const char* key = "project";
    static constexpr const char* olderKeys[] = {"sg.project"};

    // One sink on each input (the matrix inputs take any number); the normal pass, no pre-pass,
    // index 0.
    SceneProjectionNode();

    std::uint16_t formatVersion() const override { return sceneProjectionFormatVersion; }
    // Version 0 records hold the pre-pass flag and the index; the pass mode stays normal.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    const char* label() const override { return key; }
    // Without a scene nothing; else one draw in the preparation pass in the default GL state.
    void init() override;
    // The depth pre-pass when the flag is on or the mode is the depth pass, then the stored pass
    // unless that is the depth pass.
    void render() override;

    EnumProp& passMode() { return *typedStaticProp<SceneProjectionNodeSlots::passMode>(); }
    BoolPropBase& depthPrePass() {
        return *typedStaticProp<SceneProjectionNodeSlots::depthPrePass>();
    }
    IntPropBase& index() { return *typedDynamicProp<SceneProjectionNodeSlots::index>(); }

private:
    void draw(std::uint32_t mode);
};

// Register SgOrthoNode, SgPerspectiveNode and SceneProjectionNode (the last under its key, then
// its older key), outside the category tree.
void registerSgOrthoNode(NodeRegistry& registry);
void registerSgPerspectiveNode(NodeRegistry& registry);
void registerSceneProjectionNode(NodeRegistry& registry);

} // namespace Kyed::Effect
