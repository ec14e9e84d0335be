#pragma once
// The shader set of the HDR bloom nodes of one level count N: seventeen programs. Index 0 copies a
// texture; the odd indices 1 + 2f are the exposure programs and the even indices 2 + 2f the
// combine programs of variant f, whose bits choose patches: 1 the threshold cut (exposure) or the
// glare scale (combine), 2 the colour cube, 4 the fade towards the source. The combine programs
// are compiled for N (BLUR_LEVELS and the BLURS list) and never go through a cache keyed by file
// name; the copy program and the plain exposure program do.
//
// Samplers are set once: "glare[0]" ... "glare[N-1]" on units 0, 1, ... as far as the program has
// them, then "base" and then "colormap" on the next units. Every program but the copy program
// has the uniform keys of HdrUniform registered, so passes find locations by key.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ky {
class Program;
}

namespace Kyed::Effect {

// The uniform keys of the HDR programs and the uniform each stands for.
enum HdrUniform : std::int32_t {
    hdrExposure = 188,       // "exposure": minus the exposure
    hdrThreshold,            // "threshold"
    hdrInvOneMinusThreshold, // "inv_1m_threshold": 1 / (1 - threshold)
    hdrInterval,             // "interval": half a texel of level 0
    hdrScale,                // "scale": the glare scale
    hdrDomain,               // "domain": colour-cube scale and offset
    hdrSourceOpacity         // "source_opacity"
};

struct HdrShaders {
    static constexpr std::size_t count = 17;
    static constexpr std::size_t copy = 0;
    static constexpr std::size_t expose(unsigned variant) { return 1 + 2 * variant; }
    static constexpr std::size_t combine(unsigned variant) { return 2 + 2 * variant; }

    std::array<std::shared_ptr<Ky::Program>, count> programs;
};

// The variant bits.
enum HdrVariant : unsigned { hdrThresholdOrScale = 1, hdrColorMap = 2, hdrFade = 4 };

// "#define BLUR_LEVELS N\n#define BLURS BLUR(1) ... BLUR(N-1)\n".
std::string hdrDefineText(unsigned levels);

// Registers the seven uniform keys on the program (those it has), once.
void addHdrUniformSlots(Ky::Program& program);

// The living set of N levels, or a new one built now (loading errors propagate; no set is kept
// then). Each N has a set of its own.
template <unsigned N> std::shared_ptr<HdrShaders> acquireHdrShaders();

} // namespace Kyed::Effect
