// What the bank's built-in stages draw: a quad covering the window, in the plane z = depth of
// eye space (identity modelview and projection), facing the viewer, drawn by a bank program with
// its uniforms set by name; the colours read back are compared with the same formulas on the CPU.

#include "effect/shader/shader_bank.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_caches.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace bank_stages_pixel_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A float uniform of 1 to 4 components; absent uniforms are passed over.
void setUniform(const Ky::Program& program, const char* name, std::initializer_list<float> v) {
    const GLint location = glGetUniformLocation(program.id(), name);
    const float* data = v.begin();
    switch (v.size()) {
    case 1:
        glUniform1fv(location, 1, data);
        break;
    case 2:
        glUniform2fv(location, 1, data);
        break;
    case 3:
        glUniform3fv(location, 1, data);
        break;
    default:
        glUniform4fv(location, 1, data);
        break;
    }
}

// The eye-space x or y of the centre of pixel i (the window maps -1..1 onto its pixels).
float pixelCentre(int i, int size) {
    return (static_cast<float>(i) + 0.5f) / (static_cast<float>(size) * 0.5f) - 1.0f;
}

int toByte(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

class BankStagesPixelTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        clearShaderCaches();
        width = window().width();
        height = window().height();
    }
    void TearDown() override {
        glStateCache.useProgram(0);
        clearShaderCaches();
    }

    // The program of the request made current, with the matrices and a white material set.
    std::shared_ptr<Ky::Program> use(const Options& options, const LightSetup& lights) {
        std::shared_ptr<Ky::Program> program = getProgram(options, lights, true);
        glStateCache.useProgram(program->id());
        for (const char* name : {"sb_modelview", "sb_projection"})
            glUniformMatrix4fv(glGetUniformLocation(program->id(), name), 1, GL_FALSE, identity);
        glUniformMatrix3fv(glGetUniformLocation(program->id(), "sb_normal_matrix"), 1, GL_FALSE,
                           identity3);
        setUniform(*program, "sb_front_color", {1, 1, 1, 1});
        setUniform(*program, "sb_ambient_color", {0, 0, 0});
        return program;
    }

    // Draws the quad at eye depth z over the whole window and gives the pixels.
    std::vector<KyTest::Rgba8> draw(const Ky::Program& program, float z) {
        const float corners[] = {-1, -1, z, 1, 1, -1, z, 1, 1, 1, z, 1, -1, 1, z, 1};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLint vertex = glGetAttribLocation(program.id(), "sb_vertex");
        const GLint normal = glGetAttribLocation(program.id(), "sb_normal");
        glEnableVertexAttribArray(static_cast<GLuint>(vertex));
        glVertexAttribPointer(static_cast<GLuint>(vertex), 4, GL_FLOAT, GL_FALSE, 0, corners);
        if (normal >= 0) {
            glEnableVertexAttribArray(static_cast<GLuint>(normal));
            glVertexAttribPointer(static_cast<GLuint>(normal), 3, GL_FLOAT, GL_FALSE, 0, normals);
        }
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableVertexAttribArray(static_cast<GLuint>(vertex));
        if (normal >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(normal));
        return KyTest::readPixels(0, 0, width, height);
    }

    const KyTest::Rgba8& at(const std::vector<KyTest::Rgba8>& pixels, int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }

    int width = 0;
    int height = 0;
};

LightSetup oneLight(std::int32_t type) {
    LightSetup lights;
    lights[0].type = type;
    return lights;
}

struct DirectionalCase {
    float direction[3];
    float color;
    float ambient;
};

TEST_F(BankStagesPixelTest, PhongQuadUnderOneDirectionalLightMatchesTheFormula) {
    const DirectionalCase cases[] = {
        {{0, 0, 1}, 0.5f, 0.1f},
        {{0, 0.6f, 0.8f}, 0.9f, 0.0f},
        {{0.8f, 0, 0.6f}, 1.0f, 0.25f},
    };
    for (const DirectionalCase& c : cases) {
        const auto program =
            use(Options(Phong, Options::Diffuse), oneLight(LightDesc::Directional));
        setUniform(*program, "sb_ambient_color", {c.ambient, c.ambient, c.ambient});
        setUniform(*program, "sb_ltl0_position", {c.direction[0], c.direction[1], c.direction[2]});
        setUniform(*program, "sb_ltl0_color", {c.color, c.color, c.color});
        setUniform(*program, "sb_ltl0_energy", {1});
        const auto pixels = draw(*program, 0);
        // ambient + colour * energy * (n . l), n = (0, 0, 1).
        const int expected = toByte(c.ambient + c.color * c.direction[2]);
        const KyTest::Rgba8 centre = at(pixels, width / 2, height / 2);
        EXPECT_NEAR(centre.r, expected, 2) << c.direction[1] << " " << c.color;
        EXPECT_NEAR(centre.g, expected, 2);
        EXPECT_NEAR(centre.b, expected, 2);
    }
}

TEST_F(BankStagesPixelTest, SpotConeEdgeFallsWhereTheCutoffPutsIt) {
    // A spot one unit above the quad's centre pointing down at it: the cone meets the quad in a
    // circle of radius tan(cutoff).
    for (const float degrees : {20.0f, 30.0f, 35.0f}) {
        const float angle = degrees * 3.14159265f / 180.0f;
        const auto program = use(Options(Phong, Options::Diffuse), oneLight(LightDesc::Spot));
        setUniform(*program, "sb_ltl0_position", {0, 0, 1});
        setUniform(*program, "sb_ltl0_color", {1, 1, 1});
        setUniform(*program, "sb_ltl0_energy", {1});
        setUniform(*program, "sb_ltl0_spot_direction", {0, 0, 1}); // back towards the spot
        setUniform(*program, "sb_ltl0_spot_cos_cutoff", {std::cos(angle)});
        setUniform(*program, "sb_ltl0_spot_exponent", {0});
        const auto pixels = draw(*program, 0);
        const int row = height / 2;
        const float y = pixelCentre(row, height);
        for (int x = width / 2; x < width; ++x) {
            const float px = pixelCentre(x, width);
            const float radius = std::sqrt(px * px + y * y);
            const float edge = std::tan(angle);
            // Pixels clearly inside are lit, clearly outside dark; the one on the edge is free.
            if (radius < edge - 0.01f) {
                EXPECT_GT(at(pixels, x, row).r, 0) << degrees << " x " << x;
            } else if (radius > edge + 0.01f) {
                EXPECT_EQ(at(pixels, x, row).r, 0) << degrees << " x " << x;
            }
        }
    }
}

struct AttenuationCase {
    const char* name;
    float linear;
    float quadratic;
};

TEST_F(BankStagesPixelTest, AttenuationHalvesTheLightAtTheLightsDistance) {
    // A point light half a unit above the quad's centre, with distance 1: the pixel whose point
    // lies one unit from the light gets half the light it gets without attenuation.
    const AttenuationCase cases[] = {{"linear", 1, 0}, {"quadratic", 0, 1}};
    const int row = height / 2;
    const float y = pixelCentre(row, height);
    int column = width / 2;
    while (std::sqrt(std::pow(pixelCentre(column, width), 2.0f) + y * y + 0.25f) < 1.0f)
        ++column;
    const float x = pixelCentre(column, width);
    const float r = std::sqrt(x * x + y * y + 0.25f);
    for (const AttenuationCase& c : cases) {
        int brightness[2] = {0, 0};
        for (const bool attenuated : {false, true}) {
            const auto program =
                use(Options(Phong, Options::Diffuse | (attenuated ? Options::Attenuation : 0u)),
                    oneLight(LightDesc::Point));
            setUniform(*program, "sb_ltl0_position", {0, 0, 0.5f});
            setUniform(*program, "sb_ltl0_color", {1, 1, 1});
            setUniform(*program, "sb_ltl0_energy", {1});
            setUniform(*program, "sb_ltl0_distance", {1});
            setUniform(*program, "sb_ltl0_linear_attenuation", {c.linear});
            setUniform(*program, "sb_ltl0_quadratic_attenuation", {c.quadratic});
            brightness[attenuated] = at(draw(*program, 0), column, row).r;
        }
        // n . l = 0.5 / r; the attenuation at r of distance 1: 1/(1 + lin r) * 1/(1 + quad r^2).
        const float unattenuated = 0.5f / r;
        const float attenuation = 1.0f / (1.0f + c.linear * r) / (1.0f + c.quadratic * r * r);
        EXPECT_NEAR(brightness[0], toByte(unattenuated), 2) << c.name;
        EXPECT_NEAR(brightness[1], toByte(unattenuated * attenuation), 2) << c.name;
        EXPECT_NEAR(attenuation, 0.5f, 0.01f) << c.name;
    }
}

struct PassCase {
    std::int32_t model;
    float z;
    float measure; // what the pass writes into red, green and blue at the centre
};

TEST_F(BankStagesPixelTest, DepthAndVariancePassesWriteTheirMeasures) {
    // Identity projection: clip z equals eye z, so window depth is (z + 1) / 2, the orthographic
    // measure z + 1 and the perspective one the distance from the eye, |z| at the centre.
    const PassCase cases[] = {
        {Depth, -0.5f, 0.25f},
        {Depth, 0.2f, 0.6f},
        {PerspectiveVariance, -0.5f, 0.5f},
        {PerspectiveVariance, -0.8f, 0.8f},
        {OrthographicVariance, -0.5f, 0.5f},
        {OrthographicVariance, -0.3f, 0.7f},
    };
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    for (const PassCase& c : cases) {
        const auto program = use(Options(c.model, 0), LightSetup{});
        const KyTest::Rgba8 centre = at(draw(*program, c.z), width / 2, height / 2);
        EXPECT_NEAR(centre.r, toByte(c.measure), 2) << c.model << " " << c.z;
        EXPECT_NEAR(centre.b, toByte(c.measure), 2) << c.model << " " << c.z;
        if (c.model != Depth && alphaBits > 0) {
            EXPECT_NEAR(centre.a, toByte(c.measure * c.measure), 2) << c.model << " " << c.z;
        }
    }
}

} // namespace

} // namespace bank_stages_pixel_test
