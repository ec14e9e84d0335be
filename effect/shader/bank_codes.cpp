#include "effect/shader/bank_codes.h"

#include "effect/core/scene/uniform_provider.h"
#include "gfx/binding/gl_api.h"

#include <algorithm>
#include <iterator>

namespace Kyed::Effect::ShaderBank {

namespace {

// The GL types a name may be declared with (unused entries 0, which is no variable type).
struct TypeSet {
    std::uint32_t types[4];

    bool accepts(std::uint32_t type) const {
        return std::find(std::begin(types), std::end(types), type) != std::end(types);
    }
};

constexpr TypeSet floatType{{GL_FLOAT}};
constexpr TypeSet vec2{{GL_FLOAT_VEC2}};
constexpr TypeSet vec3{{GL_FLOAT_VEC3}};
constexpr TypeSet vec4{{GL_FLOAT_VEC4}};
constexpr TypeSet floatToVec3{{GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3}};
constexpr TypeSet mat3{{GL_FLOAT_MAT3}};
constexpr TypeSet mat4{{GL_FLOAT_MAT4}};
constexpr TypeSet mat4x3{{GL_FLOAT_MAT4x3}};
constexpr TypeSet sampler1d{{GL_SAMPLER_1D}};
constexpr TypeSet sampler2d{{GL_SAMPLER_2D}};
constexpr TypeSet samplerCube{{GL_SAMPLER_CUBE}};
constexpr TypeSet sampler2dShadow{{GL_SAMPLER_2D_SHADOW}};
constexpr TypeSet sampler2dOrCube{{GL_SAMPLER_2D, GL_SAMPLER_CUBE}};
constexpr TypeSet sampler1dTo3d{{GL_SAMPLER_1D, GL_SAMPLER_2D, GL_SAMPLER_3D}};
constexpr TypeSet anySampler{{GL_SAMPLER_1D, GL_SAMPLER_2D, GL_SAMPLER_3D, GL_SAMPLER_CUBE}};

// A name after "sb_" (or a suffix after the light index) and what it binds to.
struct NamedCode {
    std::string_view name;
    std::uint32_t code;
    TypeSet types;
};

constexpr NamedCode plainUniforms[] = {
    {"front_color", 0, vec4},
    {"back_color", 1, vec4},
    {"front_specular", 2, vec3},
    {"back_specular", 3, vec3},
    {"front_shininess", 4, floatType},
    {"back_shininess", 5, floatType},
    {"emission", 6, vec3},
    {"ambient_color", 7, vec3},
    {"texture", 8, sampler1dTo3d},
    {"normal_map", 9, sampler2d},
    {"tangent_map", 10, sampler2d},
    {"bump_map", 11, sampler2d},
    {"bump_px_delta", 12, vec2},
    {"bump_scale", 13, floatType},
    {"ambient_map", 14, sampler2d},
    {"ambient_map_scale", 15, vec3},
    {"all_light_map", 16, sampler2d},
    {"reflection_sphere", 17, sampler2d},
    {"reflection_cube", 18, samplerCube},
    {"reflectivity", 19, floatType},
    {"reflection_tint", 20, vec4},
    {"refraction_cube", 21, samplerCube},
    {"refractivity", 22, floatType},
    {"refraction_ratio", 23, floatType},
    {"refraction_tint", 24, vec4},
    {"alpha_test", 25, floatType},
    {"bone_matrices", 26, mat4x3},
    {"bone_matrices[0]", 26, mat4x3},
    {"fog_color", 27, vec4},
    {"fog_density", 28, floatType},
    {"fog_offset", 29, floatType},
    {"normal_scale", 30, floatType},
    {"mirror", 31, floatType},
    {"front_colormap", 32, sampler1d},
    {"front_colormap_scale", 33, vec2},
    {"back_colormap", 34, sampler1d},
    {"back_colormap_scale", 35, vec2},
    {"modelview", 36, mat4},
    {"projection", 37, mat4},
    {"modelview_projection", 38, mat4},
    {"normal_matrix", 39, mat3},
    {"view_matrix", 40, mat4},
    {"inverse_view", 41, mat4},
    {"model_matrix", 42, mat4},
};

// The per-light suffixes with their base codes.
constexpr NamedCode lightUniforms[] = {
    {"_projector_image", LightUniformBase::ProjectorImage, sampler2d},
    {"_map", LightUniformBase::Map, sampler2d},
    {"_min_variance", LightUniformBase::MinVariance, floatType},
    {"_min_p_max", LightUniformBase::MinPMax, floatType},
    {"_variance_map", LightUniformBase::VarianceMap, sampler2dOrCube},
    {"_depth_interval", LightUniformBase::DepthInterval, floatType},
    {"_depth_map", LightUniformBase::DepthMap, sampler2dShadow},
    {"_shadow_pre", LightUniformBase::ShadowPre, mat4},
    {"_spot_exponent", LightUniformBase::SpotExponent, floatType},
    {"_spot_cos_cutoff", LightUniformBase::SpotCosCutoff, floatType},
    {"_spot_direction", LightUniformBase::SpotDirection, vec3},
    {"_distance", LightUniformBase::Distance, floatType},
    {"_linear_attenuation", LightUniformBase::LinearAttenuation, floatType},
    {"_quadratic_attenuation", LightUniformBase::QuadraticAttenuation, floatType},
    {"_energy", LightUniformBase::Energy, floatType},
    {"_color", LightUniformBase::Color, vec3},
    {"_position", LightUniformBase::Position, vec3},
};

constexpr NamedCode plainAttributes[] = {
    {"vertex", 0, vec4},        {"normal", 1, vec3},           {"tex_coord", 2, floatToVec3},
    {"normal_coord", 3, vec2},  {"tangent", 4, vec4},          {"tangent_coord", 5, vec2},
    {"bump_coord", 6, vec2},    {"bone_indices", 7, vec4},     {"bone_weights", 8, vec4},
    {"ambient_coord", 9, vec2}, {"all_light_coord", 10, vec2}, {"per_vertex_matrix", 11, mat4x3},
};

// The rest that an indexed name has after its index. A uniform's auxiliary-map index may be
// followed by anything: "sb_aux_map2_scale" is auxiliary map 2.
constexpr NamedCode lightAttributes[] = {{"_map_coord", firstLightMapCoordAttrib, vec2}};
constexpr NamedCode auxMapAttributes[] = {{"_coord", firstAuxMapCoordAttrib, floatToVec3}};
constexpr NamedCode auxMapUniform{"", firstAuxMapUniform, anySampler};

constexpr std::string_view bankPrefix = "sb_";
constexpr std::string_view lightPrefix = "ltl";
constexpr std::string_view auxMapPrefix = "aux_map";

// The ways an "sb_" name can fail; each has its message per kind.
enum class Problem { UnknownName, LightIndex, AuxMapIndex, WrongType };

std::string messageFor(Problem problem, VariableKind kind, std::string_view name) {
    const bool uniform = kind == VariableKind::Uniform;
    const char* prefix = "";
    switch (problem) {
    case Problem::UnknownName:
        prefix =
            uniform ? "shaderbank: unknown uniform variable: " : "shaderbank: unknown attribute: ";
        break;
    case Problem::LightIndex:
        prefix = "shaderbank: light index out of range: ";
        break;
    case Problem::AuxMapIndex:
        prefix = "shaderbank: auxiliary map index out of range: ";
        break;
    case Problem::WrongType:
        prefix = uniform ? "shaderbank: uniform declared with wrong type: "
                         : "shaderbank: attribute declared with wrong type: ";
        break;
    }
    return std::string(prefix).append(name);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the decimal number at the start of text (which starts with a digit) into index, saturating
// far above any valid index, and returns the text after it.
std::string_view readIndex(std::string_view text, std::uint64_t& index) {
    index = 0;
    std::size_t used = 0;
    for (; used < text.size() && isDigit(text[used]); ++used)
        index = std::min<std::uint64_t>(index * 10 + std::uint64_t(text[used] - '0'), 1u << 30);
    return text.substr(used);
}

// The code of a recognised entry, or the wrong-type problem.
VariableClass accept(const NamedCode& entry, std::uint32_t offset, std::uint32_t glType,
                     VariableKind kind, std::string_view name) {
    if (!entry.types.accepts(glType))
        return {std::nullopt, messageFor(Problem::WrongType, kind, name)};
    return {entry.code + offset, {}};
}

// The entry named name, or null.
template <std::size_t N>
const NamedCode* findEntry(const NamedCode (&entries)[N], std::string_view name) {
    for (const NamedCode& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Classifies the rest of an indexed name ("sb_" and "ltl" or "aux_map" taken off): the index,
// which must start with a digit and stay below 8, then the rest after it, which entryFor maps to
// an entry or to null for an unknown name.
template <class EntryFor>
VariableClass classifyIndexed(std::string_view rest, EntryFor entryFor, Problem indexProblem,
                              std::uint32_t glType, VariableKind kind, std::string_view name) {
    if (rest.empty() || !isDigit(rest.front()))
        return {std::nullopt, messageFor(Problem::UnknownName, kind, name)};
    std::uint64_t index = 0;
    const std::string_view suffix = readIndex(rest, index);
    if (index >= bankIndexCount)
        return {std::nullopt, messageFor(indexProblem, kind, name)};
    const NamedCode* entry = entryFor(suffix);
    if (entry == nullptr)
        return {std::nullopt, messageFor(Problem::UnknownName, kind, name)};
    return accept(*entry, std::uint32_t(index), glType, kind, name);
}

} // namespace

VariableClass classifyVariable(std::string_view name, std::uint32_t glType, VariableKind kind) {
    if (name.substr(0, bankPrefix.size()) != bankPrefix)
        return {};
    const std::string_view rest = name.substr(bankPrefix.size());
    const bool uniform = kind == VariableKind::Uniform;

    if (rest.substr(0, lightPrefix.size()) == lightPrefix) {
        const auto entryFor = [uniform](std::string_view suffix) {
            return uniform ? findEntry(lightUniforms, suffix) : findEntry(lightAttributes, suffix);
        };
        return classifyIndexed(rest.substr(lightPrefix.size()), entryFor, Problem::LightIndex,
                               glType, kind, name);
    }
    if (rest.substr(0, auxMapPrefix.size()) == auxMapPrefix) {
        const auto entryFor = [uniform](std::string_view suffix) {
            return uniform ? &auxMapUniform : findEntry(auxMapAttributes, suffix);
        };
        return classifyIndexed(rest.substr(auxMapPrefix.size()), entryFor, Problem::AuxMapIndex,
                               glType, kind, name);
    }
    const NamedCode* entry =
        uniform ? findEntry(plainUniforms, rest) : findEntry(plainAttributes, rest);
    if (entry == nullptr)
        return {std::nullopt, messageFor(Problem::UnknownName, kind, name)};
    return accept(*entry, 0, glType, kind, name);
}

} // namespace Kyed::Effect::ShaderBank
