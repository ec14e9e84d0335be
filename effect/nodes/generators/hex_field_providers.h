#pragma once
// What the hex field's draws feed the bank programs (codes of effect/shader/bank_codes.h, and the
// node's own codes above the bank's).
//
// HexFieldUniformProvider: the scene state's uniforms (BasicUniformProvider), the columns'
// material (front colour, a grey specular, shininess and emission) and the node's own uniforms:
// 188 "column_height", 189 "hex_color_mix", 190 "hex_color_map" and 191 "hex_depth_map" (the
// colour map and the current height state, bound on the next free units).
//
// HexFieldAttribProvider: the column mesh's normal (code 1) and shape point (29,
// "a_vertex_scale"), 28-byte vertices from the chosen shape's first float, and the instance
// records (30, "a_tex_offset", divisor 1). No bank vertex position is supplied.
//
// FrameAttribProvider: the frame ring's position (code 0, 2 floats) and normal (code 1),
// 20-byte vertices.
//
// Offsets are into the array buffer the caller has bound; every attribute set up gets its divisor
// (the caller saves the divisors around the draw). Made on the caller's stack for one draw; main
// thread only.

#include "effect/shader/attrib_provider.h"
#include "effect/shader/basic_uniform_provider.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

namespace HexFieldCodes {
constexpr std::int32_t columnHeight = 188;
constexpr std::int32_t colorMix = 189;
constexpr std::int32_t colorMap = 190;
constexpr std::int32_t depthMap = 191;
constexpr std::int32_t vertexScale = 29;
constexpr std::int32_t texOffset = 30;
} // namespace HexFieldCodes

// The values one column draw gives its program.
struct HexFieldMaterial {
    std::shared_ptr<Ky::Texture> colorMap;
    std::shared_ptr<Ky::Texture> heights; // the current height state
    std::array<float, 4> frontColor{};
    float specular = 0;
    float shininess = 0;
    float columnHeight = 0;
    float colorMix = 0;
    float emission = 0;
};

class HexFieldUniformProvider : public Util::BasicUniformProvider {
public:
    HexFieldUniformProvider(SceneState* state, const HexFieldMaterial& material)
        : BasicUniformProvider(state, 0), material_(material) {}

    void frontColor(std::uint32_t location) override;
    void frontSpecular(std::uint32_t location) override;
    void frontShininess(std::uint32_t location) override;
    void emission(std::uint32_t location) override;
    void unknownUniform(std::uint32_t code, std::uint32_t location) override;

private:
    const HexFieldMaterial& material_;
};

class HexFieldAttribProvider : public ShaderBank::MaxAttribProvider {
public:
    HexFieldAttribProvider(std::uint64_t meshStart, std::uint64_t instancesStart)
        : meshStart_(meshStart), instancesStart_(instancesStart) {}

    std::uint32_t normal(std::uint32_t location) override;
    std::uint32_t unknownAttribute(std::uint32_t code, std::uint32_t location) override;

private:
    std::uint64_t meshStart_;
    std::uint64_t instancesStart_;
};

class FrameAttribProvider : public ShaderBank::MaxAttribProvider {
public:
    explicit FrameAttribProvider(std::uint64_t frameStart) : frameStart_(frameStart) {}

    std::uint32_t vertex(std::uint32_t location) override;
    std::uint32_t normal(std::uint32_t location) override;

private:
    std::uint64_t frameStart_;
};

} // namespace Kyed::Effect
