#pragma once
// The state of its own (beyond its GL resources) that a node resets when its block ends, for a
// renderer that keeps nodes' resources past their blocks (Kyed::Renderer::keepResources): such a
// node is not released there, so the renderer asks it for the reset alone, and for the set-up
// that its activation does beyond making resources when it is listed again. A node class with
// such state derives from this too; the renderer finds it with dynamic_cast, at a block's end
// and start only.

namespace Kyed::Effect {

class KeptNodeState {
public:
    virtual ~KeptNodeState() = default;

    // The node's block ended and it keeps its resources: resets what releaseResources resets
    // besides releasing them.
    virtual void blockEnded() = 0;
    // The node kept its resources and is activated again: sets up what createResources sets up
    // besides making them.
    virtual void blockResumed() = 0;
};

} // namespace Kyed::Effect
