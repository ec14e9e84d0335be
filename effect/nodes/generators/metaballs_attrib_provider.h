#pragma once
// Kyed::Effect::MetaBallsAttribProvider: feeds a bank program the metaball field's vertex layout
// from the bound vertex buffer: the position (3 floats at byte 0) and the normal (3 floats at byte
// 12) of 24-byte vertices. Every other attribute is left unsupplied. Main thread only.

#include "effect/shader/attrib_provider.h"

namespace Kyed::Effect {

class MetaBallsAttribProvider : public ShaderBank::MaxAttribProvider {
public:
    std::uint32_t vertex(std::uint32_t location) override;
    std::uint32_t normal(std::uint32_t location) override;
};

} // namespace Kyed::Effect
