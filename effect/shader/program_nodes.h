#pragma once
// The program nodes. The linker node links the stages that a vertex and a fragment stage node
// stream into it, again whenever the pair of stage objects changes; the make node loads a program
// from a make file, of the project's files or, for a name "db://name", the built-in
// "make/name.kyf". Both carry uniform properties (dynamic_shader_node.h). Failures are logged and
// leave the node without a program. Main thread only.

#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/shader/dynamic_shader_node.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed::Effect {

class NodeRegistry;

using TextureListSink = SinkImpl<StreamType_texture, TextureSource>;
using MatrixListSink = SinkImpl<StreamType_matrix, MatrixSource>;

struct ShaderLinkerNodeSlots {
    enum Inputs : std::uint32_t { vertexStage, fragmentStage, textures, matrices };
};

using ShaderLinkerNodeBase = DynamicShaderNodeImpl<
    InputTypes<SinkImpl<StreamType_vshader, VertexShaderSource>,
               SinkImpl<StreamType_fshader, FragmentShaderSource>, TextureListSink, MatrixListSink>,
    Detail::EmptyTypes<void>>;

class ShaderLinkerNode : public ShaderLinkerNodeBase {
public:
    static constexpr const char* key = "shader.link";
    static constexpr const char* olderKeys[] = {"shader-link"};
    using Requirement = Support::GlVersion<2, 1, 0>;

    ShaderLinkerNode();
    const char* label() const override { return "linker"; }
    const char* typeKey() const override { return key; }

    // The program of the connected stages, linked anew when either stage object differs from the
    // last link's; a failed link is logged and leaves no program until a stage changes.
    std::shared_ptr<Ky::Program> program() override;
    Input* textureInput() override;
    Input* matrixInput() override;

protected:
    // The files of the connected stages that failed to load, when the last link went without one.
    std::string_view filesLackingUniforms() const override { return failedStages_; }

private:
    std::uint32_t linkedVertex_ = 0;   // GL name of the vertex stage last linked, 0 for none
    std::uint32_t linkedFragment_ = 0; // the same for the fragment stage
    std::shared_ptr<Ky::Program> program_;
    std::string failedStages_; // "a-f.glsl", "a-v.glsl and a-f.glsl" or empty
};

struct ShaderMakeNodeSlots {
    enum Inputs : std::uint32_t { textures, matrices };
    enum StaticProps : std::uint32_t { makeFile, patchFile };
};

using ShaderMakeNodeBase =
    DynamicShaderNodeImpl<InputTypes<TextureListSink, MatrixListSink>,
                          StaticPropTypes<FilePropImpl<SlotTag<ShaderMakeNodeSlots::makeFile>>,
                                          FilePropImpl<SlotTag<ShaderMakeNodeSlots::patchFile>>>>;

class ShaderMakeNode : public ShaderMakeNodeBase {
public:
    static constexpr const char* key = "shader.make";
    static constexpr const char* olderKeys[] = {"shader-make"};
    using Requirement = Support::GlVersion<2, 1, 0>;

    ShaderMakeNode();
    const char* label() const override { return "make"; }
    const char* typeKey() const override { return key; }
    // Records of version 0 hold the make file alone.
    std::uint16_t formatVersion() const override { return 1; }

    // The make file as named ("db://" names included) and its stages, the patch file with its
    // includes, all through the process-wide file system.
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    // Reloads the program, whichever property changed.
    void staticPropChanged(StaticProperty* property) override;

    // The program of the last load; empty after a failed one.
    std::shared_ptr<Ky::Program> program() override { return program_; }
    Input* textureInput() override;
    Input* matrixInput() override;

    FileProp& makeFile() { return *typedStaticProp<ShaderMakeNodeSlots::makeFile>(); }
    FileProp& patchFile() { return *typedStaticProp<ShaderMakeNodeSlots::patchFile>(); }

protected:
    void readStaticProps(DemoReader& reader, std::uint16_t version) override;

private:
    std::shared_ptr<Ky::Program> program_;
};

// Registers the stage and program nodes under their keys ("shader.vertex", "shader.fragment",
// "shader.link", "shader.make"), then under their older keys, each created only with OpenGL 2.1.
void registerShaderNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
