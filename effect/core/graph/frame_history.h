#pragma once
// What a node's picture owes to the frames drawn before it. Most nodes draw each frame from the
// frame's time alone; a node whose picture also follows from earlier frames derives from this too,
// so that a capture of a part of a production can draw, unseen, the frames that history comes from
// before its first one (Kyed::Renderer::runInStart), and its frames are then the very pixels a
// capture from the start shows. The renderer finds such nodes with dynamic_cast, at a capture's
// start only.

namespace Kyed::Effect {

class FrameHistory {
public:
    enum class Kind {
        // Follows from the frames the node drew since it was activated (a state stepped each
        // frame, a texture kept from its first frame).
        drawn,
        // As drawn, and what it publishes is read by other nodes in later frames, also after it
        // was released.
        publishes,
        // Reads what publishing nodes published in any earlier frame.
        reads,
    };

    virtual ~FrameHistory() = default;
    virtual Kind frameHistory() const = 0;
};

} // namespace Kyed::Effect
