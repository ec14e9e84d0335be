/*
 * Links real shader programs and checks the tables of codes and locations that bindUniforms and
 * bindAttributes leave on them. The expected locations are asked from the driver, and captured log
 * messages show which names were refused. The tests then bind a second time, bind a program
 * without bank names, and let providers walk the filled tables. A provider sees just what the
 * tables hold, so the bind calls have to come before the walk.
 */
#include "effect/shader/bank_codes.h"

#include "effect/core/scene/uniform_provider.h"
#include "effect/shader/attrib_provider.h"
#include "gfx/binding/gl_api.h"
#include "tests/effect/shader/gl/linked_program.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace bank_binding_test {

namespace {

using Kyed::Effect::ShaderBank::bindAttributes;
using Kyed::Effect::ShaderBank::Binding;
using Kyed::Effect::ShaderBank::bindUniforms;

// Declares bank names of every family, a project's own uniform, and three names the bank
// reports; every variable is used, so the driver keeps all of them active.
constexpr const char* vertexStage = R"(#version 120
attribute vec4 sb_vertex;
attribute vec3 sb_normal;
attribute vec4 sb_tangent;
attribute vec2 sb_tex_coord;
attribute vec2 sb_aux_map1_coord;
attribute vec2 sb_ltl4_map_coord;
attribute vec2 sb_aux_map1_uv;
uniform mat4 sb_modelview;
uniform mat4x3 sb_bone_matrices[2];
uniform vec3 sb_ltl0_position;
uniform vec4 sb_ltl3_color;
uniform vec3 sb_ltl8_color;
uniform mat4 u_mvp;
varying vec4 v;
void main() {
    vec4 p = sb_modelview * u_mvp * sb_vertex;
    p.xyz += sb_bone_matrices[1] * vec4(sb_normal, 1.0) + sb_ltl0_position + sb_ltl3_color.xyz
        + sb_ltl8_color;
    v = vec4(sb_tex_coord + sb_aux_map1_coord, sb_ltl4_map_coord + sb_aux_map1_uv) + sb_tangent;
    gl_Position = p;
}
)";

// Reads all four components of the varying v, which keeps the vertex attributes that feed it in
// use. Its declaration has to match the one in the vertex stage for the program to link.
constexpr const char* fragmentStage = R"(#version 120
uniform vec4 sb_front_color;
uniform sampler2D sb_aux_map2;
uniform sampler2D sb_ltl7_projector_image;
uniform float sb_ltl2_linear_attenuation;
uniform float sb_ltl2_quadratic_attenuation;
varying vec4 v;
void main() {
    gl_FragColor = sb_front_color * texture2D(sb_aux_map2, v.xy)
        + texture2D(sb_ltl7_projector_image, v.zw) * sb_ltl2_quadratic_attenuation
        + v * sb_ltl2_linear_attenuation;
}
)";

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Keeps the table's order, so comparing two results checks the order as well as the contents.
// Pairs also sort by code first, which the attribute check relies on.
Pairs pairsOf(const std::vector<Binding>& table) {
    Pairs pairs;
    for (const Binding& binding : table)
        pairs.emplace_back(binding.key, binding.location);
    return pairs;
}

class BankBindingTest : public KyTest::GlTest {};

TEST_F(BankBindingTest, BankNamesBindTheirCodesAndLocations) {
    const auto program = KyTest::linkedProgram(vertexStage, fragmentStage);
    // Capture starts after linking and before the bind calls, so the exact message list below is
    // about binding.
    ScopedLogCapture log;
    bindUniforms(*program);
    bindAttributes(*program);

    // The driver chooses locations when it links, so they are looked up by name instead of being
    // written down as numbers.
    const auto uniformAt = [&](const char* name) {
        return glGetUniformLocation(program->id(), name);
    };
    // Eight of the eleven uniforms appear. The two refused colours and u_mvp are absent. The array
    // is listed once, under the name of its first element, although the shader reads element 1.
    const Pairs uniforms = {
        {0, uniformAt("sb_front_color")},
        {26, uniformAt("sb_bone_matrices[0]")},
        {36, uniformAt("sb_modelview")},
        {45, uniformAt("sb_aux_map2")},
        {58, uniformAt("sb_ltl7_projector_image")},
        {149, uniformAt("sb_ltl2_linear_attenuation")},
        {157, uniformAt("sb_ltl2_quadratic_attenuation")},
        {179, uniformAt("sb_ltl0_position")},
    };
    EXPECT_EQ(pairsOf(program->uniformSlots()), uniforms) << "ascending by code";

    const auto attribAt = [&](const char* name) {
        return glGetAttribLocation(program->id(), name);
    };
    Pairs attributes = pairsOf(program->attribSlots());
    // Attributes are compared sorted, so the order of their table is left open here, unlike that
    // of the uniforms.
    std::sort(attributes.begin(), attributes.end());
    const Pairs expectedAttributes = {
        {0, attribAt("sb_vertex")},          {1, attribAt("sb_normal")},
        {2, attribAt("sb_tex_coord")},       {4, attribAt("sb_tangent")},
        {13, attribAt("sb_aux_map1_coord")}, {24, attribAt("sb_ltl4_map_coord")},
    };
    EXPECT_EQ(attributes, expectedAttributes);
    // A name the driver does not know gives -1, which could stand on both sides of the comparison
    // above and still match. This rules that out.
    for (const auto& [code, location] : attributes)
        EXPECT_GE(location, 0) << code;

    std::vector<std::string> messages = log.messages();
    // Sorting makes the check independent of the order in which the variables are visited. The
    // project's own u_mvp must add no message.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "shaderbank: light index out of range: sb_ltl8_color",
                            "shaderbank: uniform declared with wrong type: sb_ltl3_color",
                            "shaderbank: unknown attribute: sb_aux_map1_uv",
                        }));
}

TEST_F(BankBindingTest, BindingAgainReplacesTheTables) {
    const auto program = KyTest::linkedProgram(vertexStage, fragmentStage);
    ScopedLogCapture log;
    // Plants a stale entry in each table before the first bind. Neither code belongs to a variable
    // of this program, so a leftover would show up in the sizes.
    program->uniformSlots().push_back(Binding{200, 1});
    program->attribSlots().push_back(Binding{29, 1});
    bindUniforms(*program);
    bindAttributes(*program);
    const Pairs uniforms = pairsOf(program->uniformSlots());
    const Pairs attributes = pairsOf(program->attribSlots());
    // Eleven uniforms less two refused and one foreign leave 8, and seven attributes less one
    // refused leave 6. With the planted entries kept, these would be 9 and 7.
    EXPECT_EQ(uniforms.size(), 8u);
    EXPECT_EQ(attributes.size(), 6u);

    // Binds again without clearing anything. If the calls appended, the tables would grow to 16
    // and 12 entries.
    bindUniforms(*program);
    bindAttributes(*program);
    EXPECT_EQ(pairsOf(program->uniformSlots()), uniforms);
    EXPECT_EQ(pairsOf(program->attribSlots()), attributes);
}

TEST_F(BankBindingTest, ProgramWithoutBankNamesEndsWithEmptyTables) {
    // Uses a project uniform and the built-in gl_Vertex, both of which must be passed over without
    // an entry or a message.
    const auto program = KyTest::linkedProgram(
        "#version 120\nuniform mat4 u_mvp;\nvoid main() { gl_Position = u_mvp * gl_Vertex; }\n",
        "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    ScopedLogCapture log;
    bindUniforms(*program);
    bindAttributes(*program);
    EXPECT_TRUE(program->uniformSlots().empty());
    EXPECT_TRUE(program->attribSlots().empty());
    EXPECT_TRUE(log.messages().empty());
}

// Providers that record what the walks hand them.
class RecordingAttribProvider : public Kyed::Effect::ShaderBank::MaxAttribProvider {
public:
    Pairs seen;
    // Notes the pair and then hands it on, so the base class still dispatches the code and keeps
    // maxLocation up to date.
    std::uint32_t setAttribute(std::uint32_t code, std::uint32_t location) override {
        seen.emplace_back(code, location);
        return MaxAttribProvider::setAttribute(code, location);
    }
};

class RecordingUniformProvider : public Kyed::Effect::ShaderBank::UniformProvider {
public:
    Pairs seen;
    // Stops at recording. The code is not passed to the base class, so the walk can be observed
    // without setting uniform values.
    void setUniform(std::uint32_t code, std::uint32_t location) override {
        seen.emplace_back(code, location);
    }
};

TEST_F(BankBindingTest, ProvidersWalkTheTablesInOrder) {
    const auto program = KyTest::linkedProgram(vertexStage, fragmentStage);
    ScopedLogCapture log;
    bindUniforms(*program);
    bindAttributes(*program);

    RecordingAttribProvider attributes;
    attributes.bindAttributes(program);
    // Neither side is sorted, so the walk has to follow the table entry by entry.
    EXPECT_EQ(attributes.seen, pairsOf(program->attribSlots()));
    // The operations are not overridden, so each returns 0 locations and the initial -1 stays,
    // although real locations were passed in.
    EXPECT_EQ(attributes.maxLocation, -1) << "the recording provider supplies nothing";
    RecordingUniformProvider uniforms;
    uniforms.applyUniforms(program);
    EXPECT_EQ(uniforms.seen, pairsOf(program->uniformSlots()));
}

} // namespace

} // namespace bank_binding_test
