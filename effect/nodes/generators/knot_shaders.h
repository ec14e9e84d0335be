#pragma once
// The program every knot node draws with, and the locations of its uniforms: one record for the
// whole process while any node holds it.

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect {

struct KnotShaders {
    std::shared_ptr<Ky::Program> program;
    std::int32_t blendFactor = -1;     // "blend_factor", the weight of "tex1"
    std::int32_t scales[2] = {-1, -1}; // "scale0", "scale1": the mirror factors of each texture
};

// The living record, or a new one: "knot.mf" from the built-in data bank, uncached, with "tex0"
// on unit 0 and "tex1" on unit 1. Loading errors propagate; no record is kept then.
std::shared_ptr<KnotShaders> acquireKnotShaders();

} // namespace Kyed::Effect
