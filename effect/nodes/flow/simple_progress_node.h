#pragma once
// The simple progress bar ("progress.simple"): an outlined rectangle and a filled inner part
// whose length follows an animatable fraction, drawn in a space where y runs from -1 (bottom) to
// 1 (top) and x from -r to r, r being the viewport's width over its height.

#include "effect/core/color_property.h"
#include "effect/core/draw_source.h"
#include "effect/core/float_property.h"
#include "effect/core/node_impl.h"
#include "effect/core/prop_filter.h"
#include "effect/core/unique_tag.h"
#include "effect/core/vector_property.h"

namespace Kyed::Effect {

class NodeRegistry;
struct SimpleProgressNodeProps;

class SimpleProgressNode
    : public NodeImpl<
          DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
          DynamicPropTypes<
              // Half width and half height.
              VectorPropImpl<Kyen::Unique<0, SimpleProgressNodeProps>, 2>,
              // The inset of the fill, as a fraction of the half height.
              PropFilter<FloatPropImpl<Kyen::Unique<1, SimpleProgressNodeProps>>,
                         Util::Filter::Clamp<0, 1>>,
              // Centre.
              VectorPropImpl<Kyen::Unique<2, SimpleProgressNodeProps>, 2>,
              // Outline colour.
              ColorPropImpl<Kyen::Unique<3, SimpleProgressNodeProps>>,
              // Fill colour.
              ColorPropImpl<Kyen::Unique<4, SimpleProgressNodeProps>>,
              // The progress fraction.
              PropFilter<FloatPropImpl<Kyen::Unique<5, SimpleProgressNodeProps>>,
                         Util::Filter::Clamp<0, 1>>>> {
public:
    // Half size (0.8, 0.1), inset 0.2, centre (0, 0), white outline and fill, progress 0.
    SimpleProgressNode();

    const char* label() const override { return "progress"; }
    // Saved under its registered key, which differs from the label.
    const char* typeKey() const override { return "progress.simple"; }

    // Loads an orthographic projection over the viewport's aspect and an identity model-view
    // (both left loaded, with the model-view selected), then draws the outline as a line loop and
    // the fill as a quad in the colours' drawing colours. Culling, depth test and the current
    // colour are put back afterwards; blending and texturing stay as the caller set them.
    void render() override;
};

// Registers SimpleProgressNode under "progress.simple", listed in no category.
void registerSimpleProgressNode(NodeRegistry& registry);

} // namespace Kyed::Effect
