#pragma once
// The cube-map blur nodes: cube-map texture sources that hand out a blurred copy of the cube map
// on their input, each face blurred by itself with a Gaussian ("blur.cube.gauss", older key
// "blur.cube") or a box kernel ("blur.cube.box", older key "blur.box.cube"), for example a
// softened environment map for reflections.
//
// The copy (the target: a cube map and six frame buffers, one per face) is made at the first
// request that needs it, as large as the largest power of two not above the input's width, and
// made again when the input's format or that size changes; a change of the alpha flag, the
// filters or the anisotropy drops it. The faces are blurred at most once per frame: the first
// request after the renderer cleared the evaluated flag blurs them and sets the flag, later
// requests in that frame get the same cube map.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/blur_requirement.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;

struct CubeBlurNodeSlots {
    enum Inputs : std::uint32_t { cubeMap };
    enum StaticProps : std::uint32_t { alpha, tileSize, minFilter, magFilter, anisotropy };
    enum DynamicProps : std::uint32_t { radius, interval };
};

using CubeBlurNodeBase =
    NodeImpl<TextureCubeSource, InputTypes<TextureCubeSink>,
             StaticPropTypes<BoolPropImpl<SlotTag<CubeBlurNodeSlots::alpha>>,
                             BoundedIntPropImpl<SlotTag<CubeBlurNodeSlots::tileSize>>,
                             EnumPropImpl<SlotTag<CubeBlurNodeSlots::minFilter>>,
                             EnumPropImpl<SlotTag<CubeBlurNodeSlots::magFilter>>,
                             BoundedFloatPropImpl<SlotTag<CubeBlurNodeSlots::anisotropy>>>,
             DynamicPropTypes<BoundedFloatPropImpl<SlotTag<CubeBlurNodeSlots::radius>>,
                              BoundedFloatPropImpl<SlotTag<CubeBlurNodeSlots::interval>>>>;

// Properties, all unnamed. Static: alpha (false; in cube mode its only effect is that a change
// drops the target), tile size (256, 16 to 2048), the copy's minification filter (GL_LINEAR;
// GL_LINEAR, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR; the two mipmap
// filters make the node build mipmaps after each blur) and magnification filter (GL_LINEAR;
// GL_LINEAR, GL_NEAREST), its maximum anisotropy (1, 1 to the GL's maximum read when the node is
// made, or 2 when that is 1 or less). Dynamic: radius in taps (0, 0 to 16; 0 hands out the input
// itself), interval in texels of a face (1, 1 to 1023).
class CubeBlurNode : public CubeBlurNodeBase {
public:
    using Requirement = BlurRequirement;
    // Records of version 0 have one more bool after the alpha flag.
    static constexpr std::uint16_t currentVersion = 1;

    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Cube mode, alpha flag and tile size into the blur passes; acquires their shader set and
    // drops the target.
    void init() override;
    void staticPropChanged(StaticProperty* property) override;
    // The work targets of the blur passes (the target is made on demand).
    void createResources() override;
    // The work targets of the blur passes and the target.
    void releaseResources() override;

    // Once evaluated in the frame: the blurred cube map. Without a source: the last blurred cube
    // map (possibly empty). A radius of 0 or less: the input's cube map. An input without a GL
    // texture: the last blurred cube map, and the node counts as evaluated. A target missing its
    // cube map or any face frame buffer: the input's cube map. Otherwise the six faces are blurred
    // with blending off (restored) into the target, whose cube map is returned.
    std::shared_ptr<Ky::Texture> texture() override;

    const Util::BlurPasses& passes() const { return passes_; }
    // The blurred cube map, possibly empty.
    const std::shared_ptr<Ky::Texture>& blurred() const { return cube_; }

protected:
    explicit CubeBlurNode(Util::BlurWeightFunction weight);

private:
    // Makes the cube map of the format and size and a frame buffer per face.
    void buildTarget(std::uint32_t format, std::int32_t size);
    void dropTarget();
    bool hasTarget() const;
    void blurFaces(const Ky::Texture& input);

    // Declared in this order so that the blur passes go first, then the face frame buffers,
    // then the cube map.
    std::shared_ptr<Ky::Texture> cube_;
    std::array<std::shared_ptr<Ky::FrameBuffer>, 6> faces_;
    Util::BlurPasses passes_;
};

class CubeGaussianBlurNode final : public CubeBlurNode {
public:
    static constexpr const char* key = "blur.cube.gauss";
    static constexpr const char* olderKeys[] = {"blur.cube"};
    CubeGaussianBlurNode() : CubeBlurNode(Util::gaussianWeight) {}
    const char* label() const override { return "blur.cube"; }
    const char* typeKey() const override { return key; }
};

class CubeBoxBlurNode final : public CubeBlurNode {
public:
    static constexpr const char* key = "blur.cube.box";
    static constexpr const char* olderKeys[] = {"blur.box.cube"};
    CubeBoxBlurNode() : CubeBlurNode(Util::boxWeight) {}
    const char* label() const override { return "blur.cube"; }
    const char* typeKey() const override { return key; }
};

// Registers "blur.cube", "blur.box.cube", "blur.cube.gauss" and "blur.cube.box", in that order,
// each with the checking creator; none is listed in a category.
void registerCubeBlurNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
