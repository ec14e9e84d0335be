#pragma once
// The simple progress bar: an outlined rectangle and a filled inner part whose length follows an
// animatable fraction, drawn in a space where y runs from -1 (bottom) to 1 (top) and x from -r to
// r, r being the viewport's width over its height.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/draw_source.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct SimpleProgressNodeSlots {
    enum DynamicProps : std::uint32_t {
        halfSize, // half width and half height
        inset,    // the inset of the fill, as a fraction of the half height
        centre,   // the centre of the bar
        outline,  // outline colour
        fill,     // fill colour
        fraction, // the progress fraction
    };
};

class SimpleProgressNode
    : public NodeImpl<
          DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
          DynamicPropTypes<VectorPropImpl<SlotTag<SimpleProgressNodeSlots::halfSize>, 2>,
                           PropFilter<FloatPropImpl<SlotTag<SimpleProgressNodeSlots::inset>>,
                                      Util::Filter::Clamp<0, 1>>,
                           VectorPropImpl<SlotTag<SimpleProgressNodeSlots::centre>, 2>,
                           ColorPropImpl<SlotTag<SimpleProgressNodeSlots::outline>>,
                           ColorPropImpl<SlotTag<SimpleProgressNodeSlots::fill>>,
                           PropFilter<FloatPropImpl<SlotTag<SimpleProgressNodeSlots::fraction>>,
                                      Util::Filter::Clamp<0, 1>>>> {
public:
    static constexpr const char* key = "progress.simple";

    // Half size (0.8, 0.1), inset 0.2, centre (0, 0), white outline and fill, progress 0.
    SimpleProgressNode();

    const char* label() const override { return "progress"; }
    const char* typeKey() const override { return key; }

    // Loads an orthographic projection over the viewport's aspect and an identity model-view
    // (both left loaded, with the model-view selected), then draws the outline as a line loop and
    // the fill as a quad in the colours' drawing colours. Culling, depth test and the current
    // colour are put back afterwards; blending and texturing stay as the caller set them.
    void render() override;
};

// Registers SimpleProgressNode under its key, listed in no category.
void registerSimpleProgressNode(NodeRegistry& registry);

} // namespace Kyed::Effect
