#pragma once
// "lt.pt.variance": a point light with an omnidirectional variance shadow map. Like the other
// variance lights (variance_light_node.h) it places its light state into a free light slot while
// its scene input draws, and, once per frame (light_traversal.h), renders its scene first: here
// from the light's position into the six faces of a float cube map holding the distance from the
// light and its square (m, m, m, m * m), each face through a 90-degree square projection whose
// view turns the model-view's rotation (not its translation) into the face's direction
// (effect/core/math/cube_face_rotations.h), optionally through one multisampled buffer resolved
// into each face after it is drawn, blurred face by face and mipmapped. Where nothing was drawn a
// face holds far x sqrt(3), the distance to a corner of a face's far plane. The scene programs
// look the map up with the eye-space direction from the light.
//
// Face update switches: a face whose switch is 0 is drawn at every map pass; any other value draws
// it only when its bit is set in the node's face mask, which every new map, every new blur source
// and every change of that switch set, and every map pass clears. A constant non-zero value thus
// freezes the face after it was drawn once. The blur and the mipmaps always cover all six faces.
//
// The scene is drawn without the light while the node has no map (before activation, or after
// making it threw "variance: ..."). Face edges are mapSize taken down to a power of two within the
// driver's cube-map and render-buffer sizes. Without multisampling, the frame buffers of the blur
// source's faces share the faces' depth buffer.
//
// Static properties: mapSize (1 to 2048, 512), samples (0 to 32, 0), mapFilter, anisotropy,
// blurResolution, blurKind, prepareBoth (as the other variance lights). Dynamic properties:
// colour, position, energy, distance, the attenuations, near, far, blurRadius, blurInterval, the
// six face switches, minVariance, minPMax. Creation needs OpenGL 2.1, GL_EXT_framebuffer_object
// and GL_ARB_texture_float. Main thread only.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/scene/variance_light_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/nodes/light/variance_settings.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Program;
class RenderBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;

struct VariancePointLightNodeSlots {
    enum Inputs : std::uint32_t { scene };
    enum StaticProps : std::uint32_t {
        mapSize,
        samples,
        mapFilter,
        anisotropy,
        blurResolution,
        blurKind,
        prepareBoth,
    };
    enum DynamicProps : std::uint32_t {
        color,
        position,
        energy,               // 0 to FLT_MAX
        distance,             // 0.01 to FLT_MAX
        linearAttenuation,    // 0 to FLT_MAX
        quadraticAttenuation, // 0 to FLT_MAX
        nearPlane,
        farPlane,
        blurRadius,   // taps, 0 to 16
        blurInterval, // texels, 1 to 1023
        freezePositiveX,
        freezeNegativeX,
        freezePositiveY,
        freezeNegativeY,
        freezePositiveZ,
        freezeNegativeZ,
        minVariance, // 0 to 0.99
        minPMax,     // 0 to 0.99
    };
};

namespace Detail {
template <auto Slot> using PointInt = BoundedIntPropImpl<SlotTag<Slot>>;
template <auto Slot> using PointBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using PointFloat = FloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using PointSwitch = IntPropImpl<SlotTag<Slot>>;
using PointSlots = VariancePointLightNodeSlots;
} // namespace Detail

class VariancePointLightNode
    : public NodeImpl<
          SceneSource, InputTypes<SceneInputSink>,
          StaticPropTypes<Detail::PointInt<Detail::PointSlots::mapSize>,
                          Detail::PointInt<Detail::PointSlots::samples>,
                          EnumPropImpl<SlotTag<Detail::PointSlots::mapFilter>>,
                          Detail::PointBounded<Detail::PointSlots::anisotropy>,
                          Detail::PointInt<Detail::PointSlots::blurResolution>,
                          EnumPropImpl<SlotTag<Detail::PointSlots::blurKind>>,
                          BoolPropImpl<SlotTag<Detail::PointSlots::prepareBoth>>>,
          DynamicPropTypes<ColorPropImpl<SlotTag<Detail::PointSlots::color>>,
                           VectorPropImpl<SlotTag<Detail::PointSlots::position>, 3>,
                           Detail::PointBounded<Detail::PointSlots::energy>,
                           Detail::PointBounded<Detail::PointSlots::distance>,
                           Detail::PointBounded<Detail::PointSlots::linearAttenuation>,
                           Detail::PointBounded<Detail::PointSlots::quadraticAttenuation>,
                           Detail::PointFloat<Detail::PointSlots::nearPlane>,
                           Detail::PointFloat<Detail::PointSlots::farPlane>,
                           Detail::PointBounded<Detail::PointSlots::blurRadius>,
                           Detail::PointBounded<Detail::PointSlots::blurInterval>,
                           Detail::PointSwitch<Detail::PointSlots::freezePositiveX>,
                           Detail::PointSwitch<Detail::PointSlots::freezeNegativeX>,
                           Detail::PointSwitch<Detail::PointSlots::freezePositiveY>,
                           Detail::PointSwitch<Detail::PointSlots::freezeNegativeY>,
                           Detail::PointSwitch<Detail::PointSlots::freezePositiveZ>,
                           Detail::PointSwitch<Detail::PointSlots::freezeNegativeZ>,
                           Detail::PointBounded<Detail::PointSlots::minVariance>,
                           Detail::PointBounded<Detail::PointSlots::minPMax>>> {
public:
    using Requirement = VarianceLightRequirement;
    static constexpr const char* key = "lt.pt.variance";
    static constexpr const char* olderKeys[] = {"sg-ptlight-v"};
    static constexpr std::uint16_t currentFormatVersion = 4;
    static constexpr std::uint32_t faceCount = 6;
    static constexpr std::uint8_t allFaces = 0x3F;

    // White, position (0, 0, 1), energy 1, distance 1, attenuations 0, near 0.5, far 100, no
    // blur, every face drawn at every pass, minVariance 0.01, minPMax 0.1.
    VariancePointLightNode();

    const char* label() const override { return "lt.pt.v"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Versions 0 to 3: mapSize, samples, mapFilter, anisotropy, minVariance, minPMax,
    // blurResolution, blurKind, prepareBoth (3), colour (1 on), position to blurInterval, the
    // switches (2 on).
    void readProps(DemoReader& reader, std::uint16_t version) override;
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;

    // Blur weights, cube mode and size, the blur's shaders, the preview program, the tuning.
    void init() override;
    void createResources() override;
    void releaseResources() override;
    // blurKind and blurResolution take effect at once; any other static property makes the map
    // again while the node holds its resources.
    void staticPropChanged(StaticProperty* property) override;
    // A change of a face switch marks its face.
    void dynamicPropChanged(DynamicProperty* property) override;
    // The faces unfolded as a cross; nothing without a map.
    void render() override;
    void drawScene(SceneState& state) override;

    void drawLit(SceneState& state, bool lit);
    void renderVarianceMap(SceneState& state);

    const VariancePointLightState& lightState() const { return light_; }
    bool hasMap() const;
    // The faces the next map pass draws whatever their switches say.
    std::uint8_t faceMask() const { return faceMask_; }
    // far x sqrt(3).
    float clearValue() const;
    // The frame buffer of a face, of a face of the blur source, the multisampled one.
    const std::shared_ptr<Ky::FrameBuffer>& faceFrameBuffer(std::uint32_t face) const {
        return faces_[face];
    }
    const std::shared_ptr<Ky::FrameBuffer>& blurFaceFrameBuffer(std::uint32_t face) const {
        return blurFaces_[face];
    }
    const std::shared_ptr<Ky::FrameBuffer>& multisampledFrameBuffer() const {
        return multisampled_;
    }
    const std::shared_ptr<Ky::Texture>& blurSource() const { return blurSource_; }

private:
    SceneSource* scene() const;
    // The map, its face frame buffers, the depth buffer, the multisampled frame buffer, and the
    // blur source when blurred; the first candidate format whose frame buffers are complete.
    void rebuildVarianceTargets();
    // The status of the first incomplete frame buffer made with the format; complete otherwise.
    std::uint32_t attempt(std::uint32_t format);
    void rebuildBlurTargets();
    void dropTargets();
    void dropBlurTargets();
    void renderFace(SceneState& state, std::uint32_t face);
    void copyTuning();

    VariancePointLightState light_;
    std::array<std::shared_ptr<Ky::FrameBuffer>, faceCount> faces_;
    std::array<std::shared_ptr<Ky::FrameBuffer>, faceCount> blurFaces_;
    std::shared_ptr<Ky::FrameBuffer> multisampled_;
    std::shared_ptr<Ky::RenderBuffer> depth_;
    std::shared_ptr<Ky::Texture> blurSource_;
    Util::BlurPasses blur_;
    std::shared_ptr<Ky::Program> display_;
    std::uint8_t faceMask_ = allFaces;
};

void registerVariancePointLightNode(NodeRegistry& registry);

} // namespace Kyed::Effect
