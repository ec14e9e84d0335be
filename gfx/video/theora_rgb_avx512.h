#pragma once
// The R'G'B' conversion of decoded Theora pixels (see anim_theora_convert.h) 64 pixels a step in
// AVX-512 registers, with the linear table applied in the same registers by byte permutes, for
// processors that have them (Kyen::hasAvx512Vbmi). Gives the same bytes as the narrower paths.

#include "base/cpu_features.h"

#include <cstdint>

namespace Ky {

#if KY_X86_AVX512_DISPATCH
// Converts the pixels of luma, cb and cr (chroma at the same index as luma) in whole steps of 64
// into R, G, B, 255 at out, each byte then replaced by linearTable[byte] when that (256 bytes,
// mapping 255 to 255) is given; returns how many pixels that is.
std::int64_t rgbSpanAvx512(const std::uint8_t* luma, const std::uint8_t* cb,
                           const std::uint8_t* cr, std::int64_t count, std::uint8_t* out,
                           const std::uint8_t* linearTable);
#endif

} // namespace Ky
