#pragma once
// The environment-map nodes: cube-map texture sources that render into the six faces of a cube
// map of their own (cube_target.h), at most once per frame, when a consumer asks for the texture.
// "envmap" draws its scene input six times from the origin of the current scene space, once per
// face direction through a 90-degree square projection, with the environment-pass flag of the
// scene state set (a dynamic environment map for reflections); "envmap.draw" has one draw input
// per face and lets each draw into its face with whatever matrices it sets itself. Each face can
// be cleared first (to transparent black), and each has an update switch: 0 draws the face every
// frame, any other value only after the value changed or the target was made, so that a constant
// non-zero value freezes the face after its first drawing.
//
// Both exist only where OpenGL 1.4 and GL_EXT_framebuffer_object are offered when the registry is
// filled: otherwise their keys are not registered at all.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/cube_target.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/scene_fbo_nodes.h"
#include "effect/nodes/texture/target_properties.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

// The static properties both nodes begin with.
struct CubeTargetSlots {
    enum StaticProps : std::uint32_t {
        format,
        size, // the cube's side, taken down to a power of two
        samples,
        depthBuffer,   // kept in the record only: a depth buffer is always made
        stencilBuffer, // kept in the record only: stencil comes with a packed depth buffer
        minFilter,     // the two mipmap filters also refresh the mipmaps after each render
        magFilter,
        anisotropy, // kept in the record; the cube is made without it
    };
};

struct EnvMapNodeSlots {
    enum Inputs : std::uint32_t { scene };
    enum StaticProps : std::uint32_t { depthPass = CubeTargetSlots::anisotropy + 1 };
    enum DynamicProps : std::uint32_t {
        clearColor,
        clearDepth,
        clearStencil,
        near,
        far,
        updatePositiveX,
        updateNegativeX,
        updatePositiveY,
        updateNegativeY,
        updatePositiveZ,
        updateNegativeZ,
    };
    // The update property of each face, in face order.
    static constexpr std::array<std::uint32_t, cubeFaceCount> faceUpdates = {
        updatePositiveX, updateNegativeX, updatePositiveY,
        updateNegativeY, updatePositiveZ, updateNegativeZ};
};

struct EnvMapDrawNodeSlots {
    // One sink per face, in face order.
    enum Inputs : std::uint32_t { faces };
    enum DynamicProps : std::uint32_t {
        clearColor,
        clearDepth,
        clearStencil,
        updatePositiveX,
        updatePositiveY,
        updatePositiveZ,
        updateNegativeZ,
        updateNegativeX,
        updateNegativeY,
    };
    static constexpr std::array<std::uint32_t, cubeFaceCount> faceUpdates = {
        updatePositiveX, updateNegativeX, updatePositiveY,
        updateNegativeY, updatePositiveZ, updateNegativeZ};
};

// GL_SRGB, side 128, the window's sample count, the two stored switches on, linear filters,
// anisotropy 1; then the node's own.
template <class... Own>
using CubeTargetStaticProps = StaticPropTypes<
    TargetFormatProp<CubeTargetSlots::format>,
    PropFilter<BoundedIntPropImpl<SlotTag<CubeTargetSlots::size>>, Util::Filter::PowerOf2>,
    TargetSamplesProp<CubeTargetSlots::samples>, TargetSwitchProp<CubeTargetSlots::depthBuffer>,
    TargetSwitchProp<CubeTargetSlots::stencilBuffer>,
    TargetMinFilterProp<CubeTargetSlots::minFilter>,
    TargetMagFilterProp<CubeTargetSlots::magFilter>,
    TargetAnisotropyProp<CubeTargetSlots::anisotropy>, Own...>;

template <auto Slot> using FaceClearProp = BoolPropImpl<SlotTag<Slot>>;
template <auto Slot> using FaceUpdateProp = IntPropImpl<SlotTag<Slot>>;

// What the two nodes share: the target, the three clear switches (dynamic properties 0 to 2),
// the update switches at Slots::faceUpdates, the change marks and the label "envmap".
template <class Slots, class Inputs, class StaticProps, class DynamicProps>
class CubeMapTargetNode : public NodeImpl<TextureCubeSource, Inputs, StaticProps, DynamicProps> {
public:
    const char* label() const override { return "envmap"; }
    // Makes the target (may throw "envmap: ...").
    void createResources() override;
    void releaseResources() override;
    // Marks the face of an update property for drawing.
    void dynamicPropChanged(DynamicProperty* property) override;

    // Once per frame (evaluated flag) on a node with a usable target: draws the faces that are
    // due (drawFaces) and, when they were drawn, clears the change marks. Empty without a usable
    // target; inside its own render, the cube as it is.
    std::shared_ptr<Ky::Texture> texture() override;

    const CubeRenderTarget& target() const { return target_; }
    // Bit i: face i is marked for drawing.
    std::uint8_t changeMarks() const { return changeMarks_; }
    // The faces due in this frame: those whose update property is 0 or that are marked.
    std::uint8_t dueFaces() const;

protected:
    CubeMapTargetNode();

    // Makes the target after the static properties and marks every face.
    void createTarget();
    // Draws the faces of the mask into the target; false when it drew nothing and the marks are
    // to stay.
    virtual bool drawFaces(std::uint8_t faces) = 0;
    bool clearsColour() const { return flag<0>(); }
    bool clearsDepth() const { return flag<1>(); }
    bool clearsStencil() const { return flag<2>(); }

    CubeRenderTarget target_;

private:
    template <std::size_t Slot> bool flag() const {
        return this->template typedDynamicProp<Slot>()->value();
    }

    std::uint8_t changeMarks_ = allCubeFaces;
};

using EnvMapNodeStaticProps = CubeTargetStaticProps<TargetSwitchProp<EnvMapNodeSlots::depthPass>>;
using EnvMapNodeDynamicProps = DynamicPropTypes<
    FaceClearProp<EnvMapNodeSlots::clearColor>, FaceClearProp<EnvMapNodeSlots::clearDepth>,
    FaceClearProp<EnvMapNodeSlots::clearStencil>, FloatPropImpl<SlotTag<EnvMapNodeSlots::near>>,
    FloatPropImpl<SlotTag<EnvMapNodeSlots::far>>, FaceUpdateProp<EnvMapNodeSlots::updatePositiveX>,
    FaceUpdateProp<EnvMapNodeSlots::updateNegativeX>,
    FaceUpdateProp<EnvMapNodeSlots::updatePositiveY>,
    FaceUpdateProp<EnvMapNodeSlots::updateNegativeY>,
    FaceUpdateProp<EnvMapNodeSlots::updatePositiveZ>,
    FaceUpdateProp<EnvMapNodeSlots::updateNegativeZ>>;
using EnvMapDrawNodeDynamicProps =
    DynamicPropTypes<FaceClearProp<EnvMapDrawNodeSlots::clearColor>,
                     FaceClearProp<EnvMapDrawNodeSlots::clearDepth>,
                     FaceClearProp<EnvMapDrawNodeSlots::clearStencil>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updatePositiveX>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updatePositiveY>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updatePositiveZ>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updateNegativeZ>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updateNegativeX>,
                     FaceUpdateProp<EnvMapDrawNodeSlots::updateNegativeY>>;

extern template class CubeMapTargetNode<EnvMapNodeSlots, InputTypes<SceneInputSink>,
                                        EnvMapNodeStaticProps, EnvMapNodeDynamicProps>;
extern template class CubeMapTargetNode<EnvMapDrawNodeSlots, InputTypes<DrawSink>,
                                        CubeTargetStaticProps<>, EnvMapDrawNodeDynamicProps>;

using EnvMapNodeBase = CubeMapTargetNode<EnvMapNodeSlots, InputTypes<SceneInputSink>,
                                         EnvMapNodeStaticProps, EnvMapNodeDynamicProps>;
using EnvMapDrawNodeBase = CubeMapTargetNode<EnvMapDrawNodeSlots, InputTypes<DrawSink>,
                                             CubeTargetStaticProps<>, EnvMapDrawNodeDynamicProps>;

// The scene input with one empty sink; depthPass off; the faces cleared of depth only, near 0.5,
// far 100, every face drawn every frame.
class EnvMapNode : public EnvMapNodeBase {
public:
    static constexpr const char* key = "envmap";
    static constexpr std::uint16_t currentFormatVersion = 2;

    EnvMapNode();

    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Records before version 2 hold no update switches; version 1 records hold the format
    // first, version 0 records none and two switches of their own that are read and dropped.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // The preparation traversal: the scene drawn once with a reset state of the initialisation
    // pass, inside the default GL state.
    void init() override;
    // Makes the target again while the node has resources, for any property but depthPass.
    void staticPropChanged(StaticProperty* property) override;

private:
    // Each face of the mask in face order: with depthPass its depth pass (colour writes off,
    // depth cleared when clearDepth) and then its colour pass (colour cleared when clearColor);
    // without it one colour pass after clearing colour and depth as their switches say. Stencil
    // is cleared in every pass when clearStencil. The scene is drawn with a reset state of the
    // pass holding the face camera and the environment-pass flag; the face projection is loaded
    // into GL's projection matrix and stays there. Nothing is drawn when near equals far or
    // either is not finite.
    bool drawFaces(std::uint8_t faces) override;
    void drawFace(std::uint32_t face, std::uint32_t mode, std::uint32_t clearMask,
                  const Matrix4& projection);
    SceneSource* sceneSource();
};

// The faces input with six empty sinks; nothing cleared but depth, every face drawn every frame.
class EnvMapDrawNode : public EnvMapDrawNodeBase {
public:
    static constexpr const char* key = "envmap.draw";

    EnvMapDrawNode();

    const char* typeKey() const override { return key; }
    // Makes the target again while the node has resources.
    void staticPropChanged(StaticProperty* property) override;

private:
    // Each face of the mask whose sink has a source, in face order: cleared as the switches say,
    // then drawn by the source's render with the matrices as they are.
    bool drawFaces(std::uint8_t faces) override;
    Node* faceSource(std::uint32_t face);
};

// Register EnvMapNode and EnvMapDrawNode under their keys, outside the category tree, when the
// context offers OpenGL 1.4 and GL_EXT_framebuffer_object; otherwise nothing.
void registerEnvMapNode(NodeRegistry& registry);
void registerEnvMapDrawNode(NodeRegistry& registry);

} // namespace Kyed::Effect
