/*
 * Gives both clear nodes one render; they differ only in their colour property and in how
 * clearColor turns it into four floats. The colour has to be set first, since glClear fills with
 * the colour current when it runs.
 */
#include "effect/nodes/flow/clear_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/clear_buffers.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

template <class ColorProp> ClearNodeImpl<ColorProp>::ClearNodeImpl() {
    clearsColor().init("", true);
    clearsDepth().init("", true);
    clearsAccum().init("", false);
    clearsStencil().init("", false);
}

template <class ColorProp> void ClearNodeImpl<ColorProp>::render() {
    // Read once, so that setting the colour and clearing the buffer agree.
    const bool clearsColorBuffer = clearsColor().value();
    if (clearsColorBuffer)
        glStateCache.setClearColor(clearColor().data());
    Util::clearBuffers(
        {clearsColorBuffer, clearsDepth().value(), clearsAccum().value(), clearsStencil().value()});
}

// The member templates are defined only here, so both instantiations promised by the header's
// extern declarations must be made here.
template class ClearNodeImpl<ClearColorProp>;
template class ClearNodeImpl<ClearVectorProp>;

ClearNode::ClearNode() {
    color().init("", Hsva{0.0f, 0.0f, 0.0f, 1.0f});
}

std::array<float, 4> ClearNode::clearColor() {
    const Kyen::Rgba c = color().outputRgba();
    return {c.r, c.g, c.b, c.a};
}

ClearVectorNode::ClearVectorNode() {
    color().init("", 0.0f);
}

std::array<float, 4> ClearVectorNode::clearColor() {
    return color().value();
}

void registerClearNodes(NodeRegistry& registry) {
    registerNodeClasses<ClearNode, ClearVectorNode>(registry);
}

} // namespace Kyed::Effect
