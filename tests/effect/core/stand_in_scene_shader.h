#pragma once
// Test support: a scene-shader source whose answers the test sets, counting what it is asked.

#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_shader_source.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace NodeTest {

using namespace Kyed::Effect;

class StandInSceneShader : public NodeImpl<SceneShaderSource, Detail::EmptyTypes<void>,
                                           Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "scene shader"; }

    std::uint16_t revision() override { return revisionCounter; }
    ShaderBank::Options requirements(const SceneState&) override { return options; }
    // The set given, or a throw when throwOnBuild is set; the options asked for are kept.
    Util::ScenePrograms shaders(const SceneState&, const ShaderBank::Options& asked) override {
        ++builds;
        askedOptions = asked;
        if (throwOnBuild)
            throw std::runtime_error("no program");
        return programs;
    }
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState&,
                                std::uint32_t firstUnit, DataProvider*) override {
        setUp = program;
        return firstUnit + 2;
    }

    std::uint16_t revisionCounter = 1;
    ShaderBank::Options options{ShaderBank::Phong, ShaderBank::Options::Texture};
    Util::ScenePrograms programs;
    bool throwOnBuild = false;

    int builds = 0;
    ShaderBank::Options askedOptions;
    std::shared_ptr<Ky::Program> setUp;
};

} // namespace NodeTest
