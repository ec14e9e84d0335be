#pragma once
// LitQuadScene: a scene source for the tests and benchmarks of the light nodes. Each draw puts a
// white square facing +z in the plane z = depth, reaching halfSize from the z axis (1: the whole
// viewport under identity model-view and projection; smaller: an occluder that casts a shadow on
// a larger square behind it), through the scene state's matrices and the shader bank's Phong
// program for the scene state's light setup, fog and HDR flags (with diffuse light and
// attenuation), its uniforms filled from the state by the basic uniform provider. The pass's
// program of the set is used (depth and variance passes draw their measures). Needs a current
// context and the shader bank; the programs come from the bank's cache after the first draw of a
// setup.

#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/shader/basic_uniform_provider.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"

#include <cstdint>

namespace KyTest {

class LitQuadScene
    : public Kyed::Effect::NodeImpl<
          Kyed::Effect::SceneSource, Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::Detail::EmptyTypes<void>, Kyed::Effect::Detail::EmptyTypes<void>> {
public:
    explicit LitQuadScene(float depth = -0.5f, float halfSize = 1.0f)
        : depth_(depth), halfSize_(halfSize) {}

    const char* label() const override { return "lit quad"; }

    void drawScene(Kyed::Effect::SceneState& state) override {
        using namespace Kyed::Effect;
        ShaderBank::Options options(ShaderBank::Phong, ShaderBank::Options::Diffuse |
                                                           ShaderBank::Options::Attenuation);
        options.setFog(state.fogEnabled != 0);
        options.setHdr(state.hdr != 0);
        const Util::ScenePrograms programs =
            Util::ScenePrograms::build(options, state.lightSetup, true);
        const std::shared_ptr<Ky::Program>& program = programs.select(state);
        if (!program || program->id() == 0)
            return;
        const Util::ScopedProgram current(program->id());
        Util::BasicUniformProvider uniforms(&state, 0);
        uniforms.applyUniforms(program);
        ++draws;
        drawQuad(program->id());
    }

    int draws = 0;

private:
    void drawQuad(std::uint32_t program) const {
        const float z = depth_;
        const float h = halfSize_;
        const float corners[] = {-h, -h, z, 1, h, -h, z, 1, h, h, z, 1, -h, h, z, 1};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const GLint vertex = glGetAttribLocation(program, "sb_vertex");
        const GLint normal = glGetAttribLocation(program, "sb_normal");
        if (vertex < 0)
            return;
        glEnableVertexAttribArray(GLuint(vertex));
        glVertexAttribPointer(GLuint(vertex), 4, GL_FLOAT, GL_FALSE, 0, corners);
        if (normal >= 0) {
            glEnableVertexAttribArray(GLuint(normal));
            glVertexAttribPointer(GLuint(normal), 3, GL_FLOAT, GL_FALSE, 0, normals);
        }
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableVertexAttribArray(GLuint(vertex));
        if (normal >= 0)
            glDisableVertexAttribArray(GLuint(normal));
    }

    float depth_;
    float halfSize_;
};

// A floor square filling the view at z = -0.5 and a smaller occluder in front of it at z = -0.2
// (reaching 0.25 from the z axis), drawn in that order: a light from the +x side above them casts
// the occluder's shadow onto the floor around x = -0.4.
class FloorAndOccluder
    : public Kyed::Effect::NodeImpl<
          Kyed::Effect::SceneSource, Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::Detail::EmptyTypes<void>, Kyed::Effect::Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "floor and occluder"; }
    void drawScene(Kyed::Effect::SceneState& state) override {
        floor.drawScene(state);
        occluder.drawScene(state);
    }

    LitQuadScene floor{-0.5f};
    LitQuadScene occluder{-0.2f, 0.25f};
};

} // namespace KyTest
