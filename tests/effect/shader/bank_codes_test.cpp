/*
 * Feeds classifyVariable tables of shader variable names, each with its GL type and its kind, and
 * checks the code and message that come back. There are three outcomes: a code with an empty
 * message, a message without a code, and neither for names that lie outside the bank. The first
 * table covers the accepted names, the second covers the other two outcomes.
 */
#include "effect/shader/bank_codes.h"

#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bank_codes_test {

namespace {

using Kyed::Effect::ShaderBank::classifyVariable;
using Kyed::Effect::ShaderBank::VariableKind;

constexpr VariableKind uniform = VariableKind::Uniform;
// Kind is part of the lookup, as codes overlap between the two: 0 is sb_front_color among uniforms
// and sb_vertex among attributes.
constexpr VariableKind attribute = VariableKind::Attribute;

struct CodeCase {
    const char* name;
    // The GL type constant of the variable. One name may accept several, as sb_texture does with
    // its 1D, 2D and 3D samplers under the single code 8.
    std::uint32_t type;
    VariableKind kind;
    std::uint32_t code;
};

// Every accepted name form with its code, covering each family's first and last code and the
// codes whose order differs from the providers' operation order.
TEST(BankCodes, RecognisedNamesGiveTheirCodes) {
    // Indexed names get the family's first code plus the index: sb_aux_map2 is 43 + 2 = 45,
    // sb_ltl5_depth_map is 99 + 5 = 104, and the attribute sb_ltl4_map_coord is 20 + 4 = 24. Light
    // families are 8 codes apart, one per light. The rows also fix some tolerances: an array name
    // may end in [0], a light index may have a leading zero, and an auxiliary map uniform may
    // carry a free suffix after its index.
    const CodeCase cases[] = {
        {"sb_front_color", GL_FLOAT_VEC4, uniform, 0},
        {"sb_back_specular", GL_FLOAT_VEC3, uniform, 3},
        {"sb_texture", GL_SAMPLER_1D, uniform, 8},
        {"sb_texture", GL_SAMPLER_2D, uniform, 8},
        {"sb_texture", GL_SAMPLER_3D, uniform, 8},
        {"sb_reflection_cube", GL_SAMPLER_CUBE, uniform, 18},
        {"sb_bone_matrices", GL_FLOAT_MAT4x3, uniform, 26},
        {"sb_bone_matrices[0]", GL_FLOAT_MAT4x3, uniform, 26},
        {"sb_front_colormap", GL_SAMPLER_1D, uniform, 32},
        {"sb_normal_matrix", GL_FLOAT_MAT3, uniform, 39},
        {"sb_model_matrix", GL_FLOAT_MAT4, uniform, 42},
        {"sb_aux_map0", GL_SAMPLER_2D, uniform, 43},
        {"sb_aux_map0", GL_SAMPLER_CUBE, uniform, 43},
        {"sb_aux_map2", GL_SAMPLER_1D, uniform, 45},
        {"sb_aux_map2_scale", GL_SAMPLER_3D, uniform, 45},
        {"sb_aux_map3_anything", GL_SAMPLER_2D, uniform, 46},
        {"sb_aux_map7", GL_SAMPLER_2D, uniform, 50},
        {"sb_ltl0_projector_image", GL_SAMPLER_2D, uniform, 51},
        {"sb_ltl7_projector_image", GL_SAMPLER_2D, uniform, 58},
        {"sb_ltl1_map", GL_SAMPLER_2D, uniform, 60},
        {"sb_ltl0_min_variance", GL_FLOAT, uniform, 67},
        {"sb_ltl0_min_p_max", GL_FLOAT, uniform, 75},
        {"sb_ltl2_variance_map", GL_SAMPLER_2D, uniform, 85},
        {"sb_ltl2_variance_map", GL_SAMPLER_CUBE, uniform, 85},
        {"sb_ltl0_depth_interval", GL_FLOAT, uniform, 91},
        {"sb_ltl5_depth_map", GL_SAMPLER_2D_SHADOW, uniform, 104},
        {"sb_ltl0_shadow_pre", GL_FLOAT_MAT4, uniform, 107},
        {"sb_ltl0_spot_exponent", GL_FLOAT, uniform, 115},
        {"sb_ltl0_spot_cos_cutoff", GL_FLOAT, uniform, 123},
        {"sb_ltl0_spot_direction", GL_FLOAT_VEC3, uniform, 131},
        {"sb_ltl0_distance", GL_FLOAT, uniform, 139},
        {"sb_ltl2_linear_attenuation", GL_FLOAT, uniform, 149},
        {"sb_ltl2_quadratic_attenuation", GL_FLOAT, uniform, 157},
        {"sb_ltl0_energy", GL_FLOAT, uniform, 163},
        {"sb_ltl0_color", GL_FLOAT_VEC3, uniform, 171},
        {"sb_ltl0_position", GL_FLOAT_VEC3, uniform, 179},
        {"sb_ltl00_position", GL_FLOAT_VEC3, uniform, 179},
        {"sb_ltl7_position", GL_FLOAT_VEC3, uniform, 186},
        {"sb_vertex", GL_FLOAT_VEC4, attribute, 0},
        {"sb_normal", GL_FLOAT_VEC3, attribute, 1},
        {"sb_tex_coord", GL_FLOAT, attribute, 2},
        {"sb_tex_coord", GL_FLOAT_VEC2, attribute, 2},
        {"sb_tex_coord", GL_FLOAT_VEC3, attribute, 2},
        {"sb_tangent", GL_FLOAT_VEC4, attribute, 4},
        {"sb_per_vertex_matrix", GL_FLOAT_MAT4x3, attribute, 11},
        {"sb_aux_map0_coord", GL_FLOAT_VEC2, attribute, 12},
        {"sb_aux_map1_coord", GL_FLOAT_VEC3, attribute, 13},
        {"sb_ltl4_map_coord", GL_FLOAT_VEC2, attribute, 24},
        {"sb_ltl7_map_coord", GL_FLOAT_VEC2, attribute, 27},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto variable = classifyVariable(c.name, c.type, c.kind);
        // Has to be an ASSERT, because the next line dereferences the optional. A failure ends the
        // test at this row, with the message printed to show why the name was refused.
        ASSERT_TRUE(variable.code.has_value()) << variable.message;
        EXPECT_EQ(*variable.code, c.code);
        // A recognised name must not leave a message behind either.
        EXPECT_EQ(variable.message, "");
    }
}

// A rejected or ignored variable. The prefix holds the message up to the name, which the test
// appends itself.
struct MessageCase {
    const char* name;
    std::uint32_t type;
    VariableKind kind;
    const char* prefix; // "" for a name the bank passes over silently
};

TEST(BankCodes, ProblemsGiveTheirMessageAndNoCode) {
    // Light and map indices run from 0 to 7, so 8 and 9 are out of range, and so is a number too
    // long for an integer, which must not wrap round to a valid light. A missing or non-numeric
    // index makes the name unknown instead. Light names have to match to the end, so the trailing
    // underscore in sb_ltl2_color_ is refused. Auxiliary map attributes need exactly _coord after
    // the index, unlike the uniforms with their free suffix.
    const MessageCase cases[] = {
        {"u_mvp", GL_FLOAT_MAT4, uniform, ""},
        {"gl_ModelViewMatrix", GL_FLOAT_MAT4, uniform, ""},
        {"gl_Vertex", GL_FLOAT_VEC4, attribute, ""},
        {"sb", GL_FLOAT, uniform, ""},
        {"sb_ltl3_color", GL_FLOAT_VEC4, uniform, "shaderbank: uniform declared with wrong type: "},
        {"sb_ltl8_color", GL_FLOAT_VEC3, uniform, "shaderbank: light index out of range: "},
        {"sb_ltl99999999999999999999_color", GL_FLOAT_VEC3, uniform,
         "shaderbank: light index out of range: "},
        {"sb_ltlx_color", GL_FLOAT_VEC3, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_ltl", GL_FLOAT_VEC3, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_ltl2_colour", GL_FLOAT_VEC3, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_ltl2_color_", GL_FLOAT_VEC3, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_aux_map9", GL_SAMPLER_2D, uniform, "shaderbank: auxiliary map index out of range: "},
        {"sb_aux_mapX", GL_SAMPLER_2D, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_aux_map1", GL_FLOAT, uniform, "shaderbank: uniform declared with wrong type: "},
        {"sb_texture", GL_SAMPLER_CUBE, uniform, "shaderbank: uniform declared with wrong type: "},
        {"sb_bone_matrices", GL_FLOAT_MAT4, uniform,
         "shaderbank: uniform declared with wrong type: "},
        {"sb_ltl1_depth_map", GL_SAMPLER_2D, uniform,
         "shaderbank: uniform declared with wrong type: "},
        {"sb_front_colour", GL_FLOAT_VEC4, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_vertex", GL_FLOAT_VEC4, uniform, "shaderbank: unknown uniform variable: "},
        {"sb_front_color", GL_FLOAT_VEC4, attribute, "shaderbank: unknown attribute: "},
        {"sb_vertex", GL_FLOAT_VEC3, attribute, "shaderbank: attribute declared with wrong type: "},
        {"sb_tex_coord", GL_FLOAT_VEC4, attribute,
         "shaderbank: attribute declared with wrong type: "},
        {"sb_aux_map1_uv", GL_FLOAT_VEC2, attribute, "shaderbank: unknown attribute: "},
        {"sb_aux_map1", GL_FLOAT_VEC2, attribute, "shaderbank: unknown attribute: "},
        {"sb_aux_map8_coord", GL_FLOAT_VEC2, attribute,
         "shaderbank: auxiliary map index out of range: "},
        {"sb_ltl4_map", GL_FLOAT_VEC2, attribute, "shaderbank: unknown attribute: "},
        {"sb_ltl9_map_coord", GL_FLOAT_VEC2, attribute, "shaderbank: light index out of range: "},
        {"sb_ltl4_map_coord", GL_FLOAT_VEC3, attribute,
         "shaderbank: attribute declared with wrong type: "},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto variable = classifyVariable(c.name, c.type, c.kind);
        // Holds for the silent names too, so a missing code alone does not tell a reported problem
        // from a foreign name.
        EXPECT_FALSE(variable.code.has_value());
        // An empty prefix means no message at all, so the name is not appended. Otherwise the full
        // text is expected, such as "shaderbank: unknown attribute: sb_ltl4_map".
        EXPECT_EQ(variable.message, *c.prefix ? std::string(c.prefix) + c.name : std::string());
    }
}

} // namespace

} // namespace bank_codes_test
