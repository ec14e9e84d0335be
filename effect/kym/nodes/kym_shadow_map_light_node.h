#pragma once
// "kym.lt.shadow" ("kym-light-shd" in older files): a lamp of a model file as a light over the
// scene of its input (kym_lamp_node.h) that casts depth-map shadows from sun, hemi and spot lamps
// (point lamps light without shadow). Once per frame, at the first colour pass that reaches it
// lit with a free slot (Node::isEvaluated, which the frame renderer clears before each frame),
// it renders a depth map of its scene as the lamp sees it, under a DepthMapPass
// (effect/core/scene/depth_map_pass.h) with its light in the slot:
//
//   sun, hemi  an orthographic box (left, right, bottom, top, near, far) in the lamp's
//              orientation, centred on the scene's origin whatever the lamp's location; the map's
//              outermost texel ring keeps the clear depth;
//   spot       a perspective frustum of twice the cut-off angle (near, far) from the lamp's
//              location, looking along its -z axis.
//
// Its light matrix is projection x view of that pass, with the bias into map space for the
// orthographic map (the scene programs divide and bias a perspective map's coordinates
// themselves); in colour passes the light's shadow
// matrix is the light matrix times the rigid inverse of the pass's model-view, so a second colour
// pass of the frame lights with the same map. When the projection or view is not finite (a zero
// cut-off angle, its default; equal planes) the pass is skipped and the matrices of the last
// finite pass stay. With secondMap a second map is rendered first, with the lamp as the scene
// state's current lamp, so that the model scene node leaves out the meshes light-mapped by it;
// those meshes get that map as their shadow map.
//
// Without its map (before its resources are made) the lamp lights without shadow; preparation
// passes prepare the shadowed programs all the same. Map edges are mapSize taken down to a power
// of two (600 gives 512). Creation needs OpenGL 2.1 and GL_EXT_framebuffer_object. Drawing
// allocates nothing. Main thread only.

#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/kym/draw/kym_light_states.h"
#include "effect/kym/nodes/kym_lamp_node.h"
#include "gfx/binding/gl_features.h"

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;

struct KymShadowMapLightNodeSlots : KymLampSlots {
    enum StaticProps : std::uint32_t {
        file,
        layers,
        lampIndex, // among the lamps on the layers; wraps
        ownRange,  // the time over the lamp's own key range instead of the scene's animation
        mapSize,   // 1 to 2147483647
        polygonOffsetFactor,
        depthBlur, // 0 to 3: the scene shader bank's blur kind
        secondMap, // also a map without the meshes light-mapped by the lamp
        prepareBoth,
    };
};

namespace Detail {
template <auto Slot> using KymShadowFlag = BoolPropImpl<SlotTag<Slot>>;
using KymShadowStatics =
    StaticPropTypes<FilePropImpl<SlotTag<KymShadowMapLightNodeSlots::file>>,
                    LayersPropImpl<SlotTag<KymShadowMapLightNodeSlots::layers>>,
                    IntPropImpl<SlotTag<KymShadowMapLightNodeSlots::lampIndex>>,
                    KymShadowFlag<KymShadowMapLightNodeSlots::ownRange>,
                    BoundedIntPropImpl<SlotTag<KymShadowMapLightNodeSlots::mapSize>>,
                    FloatPropImpl<SlotTag<KymShadowMapLightNodeSlots::polygonOffsetFactor>>,
                    BoundedIntPropImpl<SlotTag<KymShadowMapLightNodeSlots::depthBlur>>,
                    KymShadowFlag<KymShadowMapLightNodeSlots::secondMap>,
                    KymShadowFlag<KymShadowMapLightNodeSlots::prepareBoth>>;
using KymShadowDynamics =
    DynamicPropTypes<KymLampTime, KymLampColor, KymLampEnergy, KymLampDistance,
                     KymLampSpotExponent, KymLampCutoffAngle, KymLampLinear, KymLampQuadratic,
                     KymLampFloat<KymLampSlots::left>, KymLampFloat<KymLampSlots::right>,
                     KymLampFloat<KymLampSlots::bottom>, KymLampFloat<KymLampSlots::top>,
                     KymLampFloat<KymLampSlots::nearPlane>, KymLampFloat<KymLampSlots::farPlane>>;
} // namespace Detail

class KymShadowMapLightNode
    : public KymLampNode<KymShadowMapLightNodeSlots, KymShadowMapLightState,
                         Detail::KymShadowStatics, Detail::KymShadowDynamics> {
public:
    static constexpr const char* key = "kym.lt.shadow";
    static constexpr const char* olderKeys[] = {"kym-light-shd"};
    static constexpr std::uint16_t currentFormatVersion = 6;
    using Requirement =
        Support::And<Support::GlVersion<2, 1, 0>,
                     Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

    // As KymLampNode; mapSize 512, polygonOffsetFactor 2.5, depthBlur 0, no second map; the box
    // -10 to 10 across, near 0.5, far 100.
    KymShadowMapLightNode();

    const char* label() const override { return "kym.lt.shd"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: file, lamp index, two flags, mapSize, a number (the three dropped), secondMap,
    // time, the colour as three numbers, energy to far; 1 has no dropped values and adds
    // polygonOffsetFactor; 2 the layers; 3 depthBlur; 4 keeps the colour property; 5 adds
    // ownRange.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Versions 0 to 3 stored three colour numbers after the time: their blocks are read and dropped, the
    // later ones move to their properties.
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    // The map, and with secondMap the second map, each with its frame buffer, cleared to the far
    // depth; without secondMap the second is let go. Passes on what making them throws.
    void createResources() override;
    // Lets go of the frame buffers, then of the maps.
    void releaseResources() override;
    // None: reloads; the file, layers or lamp index: reloads and takes the lamp's values; mapSize
    // or secondMap while the node holds its resources: makes the maps again.
    void staticPropChanged(StaticProperty* property) override;
    // A preview of the depth map, letterboxed into the viewport; nothing without a map.
    void render() override;

    // Whether the map and its frame buffer exist.
    bool hasMap() const;
    // Projection x view of the last finite shadow pass (bias x projection x view for sun and hemi
    // lamps); the identity before.
    const Matrix4& currentLightMatrix() const { return lightMatrix_; }

protected:
    void drawLit(SceneState& state, bool lit) override;

private:
    void makeMaps();
    // The depth pass (the second map's first) with the light in its slot.
    void renderShadowMap(SceneState& state, const Kym::LampLight& light, SceneSource& input);
    // The pass's projection and view for the lamp; the light matrix is kept only when all are
    // finite, which it answers.
    bool aimLight(const Kym::LampLight& light, Matrix4& projection, Matrix4& view);

    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
    std::shared_ptr<Ky::FrameBuffer> secondFrameBuffer_;
    Matrix4 lightMatrix_ = identityMatrix4;
};

// Registers "kym.lt.shadow", then "kym-light-shd", and lists "kym.lt.shadow" in the empty
// category.
void registerKymShadowMapLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
