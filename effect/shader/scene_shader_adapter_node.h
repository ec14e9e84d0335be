#pragma once
// The scene-shader adapter node: lets geometry nodes draw with programs of the project's own
// (program nodes on its program input) instead of the shader bank's. One index property per pass
// (normal, depth, perspective variance, orthographic variance) chooses the program source of that
// pass; a negative index, or a source without a program, gives the built-in fallback program
// "null.mf". Every program handed out gets the bank's uniform and attribute tables, so that the
// geometry nodes feed it like a bank program. Main thread only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/shader_sources.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct SceneShaderAdapterNodeSlots {
    enum Inputs : std::uint32_t { programs };
    // Program-input index per pass; negative: no source.
    enum StaticProps : std::uint32_t {
        normalProgram,
        depthProgram,
        perspectiveVarianceProgram,
        orthographicVarianceProgram,
    };
};

using SceneShaderAdapterNodeBase = NodeImpl<
    SceneShaderSource, InputTypes<SinkImpl<StreamType_program, ShaderProgramSource>>,
    StaticPropTypes<IntPropImpl<SlotTag<SceneShaderAdapterNodeSlots::normalProgram>>,
                    IntPropImpl<SlotTag<SceneShaderAdapterNodeSlots::depthProgram>>,
                    IntPropImpl<SlotTag<SceneShaderAdapterNodeSlots::perspectiveVarianceProgram>>,
                    IntPropImpl<SlotTag<SceneShaderAdapterNodeSlots::orthographicVarianceProgram>>>,
    Detail::EmptyTypes<void>>;

class SceneShaderAdapterNode : public SceneShaderAdapterNodeBase {
public:
    static constexpr const char* key = "shader.to-scene";
    static constexpr const char* olderKeys[] = {"shader.to.scene"};
    using Requirement = Support::GlVersion<2, 1, 0>;

    SceneShaderAdapterNode();
    const char* label() const override { return "to-scene"; }
    const char* typeKey() const override { return key; }

    // Loads the fallback program "null.mf" from the built-in data bank; its errors pass (and fail
    // the project's load).
    void init() override;

    // Resolves the four programs again; a new revision when any of them changed.
    std::uint16_t revision() override;
    // Always the bank's neutral options.
    ShaderBank::Options requirements(const SceneState& state) override;
    // The four resolved programs.
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override;
    // The pass's program source bound (with its own uniforms), then the bank uniforms that the
    // scene state gives; a pass without a source makes the fallback program current and returns
    // firstUnit. The program the caller passes is not used.
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider* provider) override;

    // Resolves each pass's program, binding the bank's tables on a program not seen for that
    // pass before; whether any changed.
    bool updateProgram();
    // The program the property's index chooses, else the fallback program.
    std::shared_ptr<Ky::Program> resolveProgram(SceneShaderAdapterNodeSlots::StaticProps pass);
    // The source of the sink at index mod n of the program input; null for a negative index, no
    // sinks or an empty sink.
    ShaderProgramSource* programSource(std::int32_t index);

    IntPropBase& passIndex(SceneShaderAdapterNodeSlots::StaticProps pass) {
        return static_cast<IntPropBase&>(*staticProp(pass));
    }
    const std::shared_ptr<Ky::Program>& fallbackProgram() const { return fallback_; }

private:
    // Makes the fallback program current (program 0 without one); returns firstUnit.
    std::uint32_t useFallback(std::uint32_t firstUnit) const;

    std::uint16_t revision_ = 0;
    Util::ScenePrograms programs_;
    std::shared_ptr<Ky::Program> fallback_;
};

// Registers "shader.to-scene" and "shader.to.scene", created only with OpenGL 2.1.
void registerSceneShaderAdapterNode(NodeRegistry& registry);

} // namespace Kyed::Effect
