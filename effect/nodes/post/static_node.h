#pragma once
// "static": an image drawn over the viewport as a disturbed television picture. A noise texture
// is mixed in with an animated opacity, placed by a matrix input so that the noise moves with
// that matrix; every screen row is shifted sideways by the value that a one-dimensional offset
// texture holds for it, times an animated magnitude. One unit of noise coordinate has the same
// length on both axes. Without noise and offset, an image whose source renders into a frame
// buffer of its own is drawn by that source itself.
//
// The image is bound on unit 0, the noise on unit 1 and the offsets on unit 2, as the program
// reads them; depth test and face culling are off for the draw; the blend state is the caller's.
// All of it, and the attribute arrays, come back afterwards.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/post/pass_support.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect {

class NodeRegistry;

struct StaticNodeSlots {
    enum Inputs : std::uint32_t { image, noise, noisePlacement, rowOffsets };
    enum DynamicProps : std::uint32_t {
        noiseOpacity,
        noiseRange,
        offsetMagnitude,
        offsetSpan,
        offsetStart
    };
};

class StaticNode
    : public NodeImpl<
          DrawSource, InputTypes<Texture2dSink, Texture2dSink, PassMatrixSink, Texture1dSink>,
          Detail::EmptyTypes<void>,
          DynamicPropTypes<
              PropFilter<FloatPropImpl<SlotTag<StaticNodeSlots::noiseOpacity>>,
                         Util::Filter::Clamp<0, 1>>,
              PropFilter<FloatPropImpl<SlotTag<StaticNodeSlots::noiseRange>>, Util::Filter::Abs>,
              FloatPropImpl<SlotTag<StaticNodeSlots::offsetMagnitude>>,
              FloatPropImpl<SlotTag<StaticNodeSlots::offsetSpan>>,
              FloatPropImpl<SlotTag<StaticNodeSlots::offsetStart>>>> {
public:
    static constexpr const char* key = "static";
    using Requirement = Support::GlVersion<2, 1, 0>;

    // The four corners: a_vertex, a_image_coord and a_noise_coord (two floats each) and
    // a_offset_coord (one float).
    struct Quad {
        std::array<float, 8> vertex;
        std::array<float, 8> imageCoord;
        std::array<float, 8> noiseCoord;
        std::array<float, 4> offsetCoord;
    };

    // Properties, all unnamed: noise opacity (0, clamped to [0, 1]), noise range (1, read as its
    // absolute value), offset magnitude (0), offset span (1), offset start (0).
    StaticNode();
    ~StaticNode() override;

    const char* label() const override { return key; }
    // Loads "static.mf" and looks up its locations; errors propagate.
    void init() override;
    void render() override;

    // The corners for the noise matrix on a viewport of the given aspect (width / height).
    Quad quad(const Matrix4& noise, float aspect) const;

private:
    std::shared_ptr<Ky::Program> program_;
    std::int32_t vertexLocation_ = -1;
    std::int32_t imageCoordLocation_ = -1;
    std::int32_t noiseCoordLocation_ = -1;
    std::int32_t offsetCoordLocation_ = -1;
    std::int32_t noiseOpacityLocation_ = -1;
    std::int32_t noiseRangeLocation_ = -1;
    std::int32_t offsetMagnitudeLocation_ = -1;
};

// Registers "static", listed in no category.
void registerStaticNode(NodeRegistry& registry);

} // namespace Kyed::Effect
