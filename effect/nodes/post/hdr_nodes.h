#pragma once
// The HDR bloom nodes: draw a 2D image whose values may exceed 1 through an exposure (and a colour
// cube, when one is connected), cut out what lies above a threshold, shrink that bright part into
// a pyramid of N levels (each half the size of the one before), blur every level but the first in
// its own pixels, and draw the exposed image with all glow levels over the current frame buffer in
// one combine pass. A source opacity fades the result towards the unprocessed image; at full
// opacity the input node draws itself. "hdr.3.2", "hdr.4.2" and "hdr.5.2" (N = 3, 4, 5) are the
// keys nodes save themselves under; "hdr.3.3", "hdr.4.3", "hdr.5.3" and the older "hdr2" (N = 3)
// only create nodes.
//
// Nodes of one N share one shader set; each owns its targets: the levels L[0..N-1] (L[0] the size
// of the viewport) and the blur targets B[1..N-1], made on activation, on a change of the
// viewport size or of the blend mode, and whenever one is missing when the node draws.

#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/post/blur_requirement.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;
struct HdrShaders;

struct HdrNodeSlots {
    enum Inputs : std::uint32_t { image, colorMap };
    enum StaticProps : std::uint32_t { blendMode };
    enum DynamicProps : std::uint32_t { exposure, threshold, radius, glareScale, sourceOpacity };
};

using HdrNodeBase =
    NodeImpl<DrawSource, InputTypes<Texture2dSink, Texture3dSink>,
             StaticPropTypes<EnumPropImpl<SlotTag<HdrNodeSlots::blendMode>>>,
             DynamicPropTypes<
                 BoundedFloatPropImpl<SlotTag<HdrNodeSlots::exposure>>,
                 BoundedFloatPropImpl<SlotTag<HdrNodeSlots::threshold>>,
                 BoundedFloatPropImpl<SlotTag<HdrNodeSlots::radius>>,
                 PropFilter<FloatPropImpl<SlotTag<HdrNodeSlots::glareScale>>, Util::Filter::Abs>,
                 PropFilter<FloatPropImpl<SlotTag<HdrNodeSlots::sourceOpacity>>,
                            Util::Filter::Clamp<0, 1>>>>;

// One render target: a frame buffer with its colour texture.
struct HdrTarget {
    std::shared_ptr<Ky::FrameBuffer> frameBuffer;
    std::shared_ptr<Ky::Texture> texture;
};

// The sizes of the N levels of a viewport: level 0 the viewport, each further level half the one
// before, rounded up.
struct HdrLevelSize {
    std::int32_t width;
    std::int32_t height;
};
template <unsigned N>
std::array<HdrLevelSize, N> hdrLevelSizes(std::int32_t width, std::int32_t height);

// 1 / (1 - threshold) in single precision.
float inverseOneMinusThreshold(float threshold);

// Properties, all unnamed. Static: blend mode of the combine pass (0 the caller's blending, 1
// alpha blending, 2 additive; others as 0). Dynamic: exposure (1, 0 to 10), threshold (0.7, 0 to
// 0.999), blur radius in pixels of each level (5, 0 to 16), glare scale (1, read as its absolute
// value), source opacity (0, read clamped to [0, 1]).
template <unsigned N> class HdrNode : public HdrNodeBase {
public:
    using Requirement = BlurRequirement;
    // Records of version 3 lack the blend mode, of version 2 have a dropped bool in place of the
    // source opacity, of version 1 lack both, of version 0 also the glare scale.
    static constexpr std::uint16_t currentVersion = 4;

    HdrNode();
    ~HdrNode() override;

    const char* label() const override { return "hdr"; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // The blur shaders and the shader set of N.
    void init() override;
    void createResources() override;
    void releaseResources() override;
    void render() override;
    void staticPropChanged(StaticProperty* property) override;

    // Drops every target and makes them again for the cached viewport; throws std::runtime_error
    // "hdr: " and the frame buffer's status text when one is not complete (the targets made
    // before it stay). A viewport of zero width or height makes none.
    void createTargets();

    const std::shared_ptr<HdrShaders>& shaders() const { return shaders_; }
    const HdrTarget& level(unsigned i) const { return levels_[i]; }
    const HdrTarget& blurTarget(unsigned i) const { return blurs_[i]; }

private:
    bool targetsFit() const;
    void drawPasses(const Ky::Texture& image, const Ky::Texture* colorMap);
    // The bright part into L[0], its downsampled copies into L[1..N-1] and their blurs into
    // B[1..N-1], with blending off (the targets are not cleared); the caller's target comes back.
    void drawGlowPasses(bool mapped, const float domain[2]);

    std::array<HdrTarget, N> levels_;
    std::array<HdrTarget, N> blurs_;
    std::unique_ptr<Util::BlurPasses> blur_;
    std::shared_ptr<HdrShaders> shaders_;
};

class Hdr3Node final : public HdrNode<3> {
public:
    static constexpr const char* key = "hdr.3.2";
    static constexpr const char* olderKeys[] = {"hdr2"};
    static constexpr const char* readOnlyKeys[] = {"hdr.3.3"};
    const char* typeKey() const override { return key; }
};

class Hdr4Node final : public HdrNode<4> {
public:
    static constexpr const char* key = "hdr.4.2";
    static constexpr const char* readOnlyKeys[] = {"hdr.4.3"};
    const char* typeKey() const override { return key; }
};

class Hdr5Node final : public HdrNode<5> {
public:
    static constexpr const char* key = "hdr.5.2";
    static constexpr const char* readOnlyKeys[] = {"hdr.5.3"};
    const char* typeKey() const override { return key; }
};

extern template class HdrNode<3>;
extern template class HdrNode<4>;
extern template class HdrNode<5>;

// Registers "hdr-switch", "hdr2", "hdr.3.2", "hdr.4.2", "hdr.5.2", "hdr.3.3", "hdr.4.3",
// "hdr.5.3" in this order (the bloom keys with the checking creator); none is listed in a
// category.
void registerHdrNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
