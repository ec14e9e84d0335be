// Activation of a node: init once, preload, create and release GL resources, as the renderer
// moves the node between idle, preloaded and active.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"

namespace Kyed::Effect {

void Node::initOnce() {
    if (isInitialised())
        return;
    init();
    setFlag(Initialised, true);
}

void Node::setPreloaded(bool on) {
    if (!on) {
        release();
        return;
    }
    if (isPreloaded())
        return;
    preload();
    setFlag(Preloaded, true);
}

void Node::setActive(bool on) {
    if (!on) {
        release();
        return;
    }
    if (hasResources())
        return;
    if (!isPreloaded()) {
        preload();
        setFlag(Preloaded, true);
    }
    createResources();
    setFlag(ResourcesCreated, true);
}

// A release always follows a createResources: a node that is only preloaded creates its
// resources first, so that the node's release code sees the state it expects.
void Node::release() {
    if (!hasResources()) {
        if (!isPreloaded())
            return;
        createResources();
        setFlag(ResourcesCreated, true);
    }
    releaseResources();
    setFlag(Preloaded, false);
    setFlag(ResourcesCreated, false);
}

void Node::trimInputs() {
    const std::uint32_t count = inputCount();
    for (std::uint32_t i = 0; i < count; ++i)
        input(i)->trimEmptySinks();
}

} // namespace Kyed::Effect
