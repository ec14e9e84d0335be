#pragma once
// One glClear of the chosen buffers of the current render target, for the nodes that clear with
// one switch per buffer. The clear colour, depth and stencil values, the write masks and the
// scissor are whatever GL holds.

namespace Kyed::Effect::Util {

// The buffers to clear, in the order the clear nodes store their switches.
struct ClearedBuffers {
    bool color;
    bool depth;
    bool accumulation;
    bool stencil;
};

// glClear of the chosen buffers; no GL call at all when none is chosen.
void clearBuffers(const ClearedBuffers& buffers);

} // namespace Kyed::Effect::Util
