#include "effect/nodes/color/old_clear_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/clear_buffers.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

OldClearNode::OldClearNode() {
    // The colour input may stay unconnected and starts without a sink.
    InputImpl<ColorSink>& input = colorInput();
    input.setName("");
    input.setMinSinks(0);
    input.setMaxSinks(1);
    clearsColor().init("", true);
    clearsDepth().init("", true);
    clearsAccum().init("", false);
    clearsStencil().init("", false);
}

void OldClearNode::render() {
    const bool clearsColorBuffer = clearsColor().value();
    if (clearsColorBuffer) {
        InputImpl<ColorSink>& input = colorInput();
        ColorSource* source = input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
        if (source != nullptr) {
            // Unlike a colour source drawn on its own, the source's alpha is kept.
            const Kyen::Rgba c = source->color();
            const float rgba[4] = {c.r, c.g, c.b, c.a};
            glStateCache.setClearColor(rgba);
        } else {
            glStateCache.setClearColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    Util::clearBuffers(
        {clearsColorBuffer, clearsDepth().value(), clearsAccum().value(), clearsStencil().value()});
}

void registerOldClearNode(NodeRegistry& registry) {
    registerNodeClasses<OldClearNode>(registry);
}

} // namespace Kyed::Effect
