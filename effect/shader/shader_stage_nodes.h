#pragma once
// The shader stage nodes: each loads one GLSL stage from a source file that the project names,
// optionally rewritten by a patch file, and streams the compiled stage to the nodes that link
// programs. The stage is loaded when the node is initialised and again whenever a file changes; a
// stage that fails to load is logged and leaves the node without a stage until the next change.
// Main thread only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/streams/shader_sources.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed::Effect {

class NodeRegistry;

struct ShaderStageNodeSlots {
    enum StaticProps : std::uint32_t { stageFile, patchFile };
};

template <class SourceType>
using ShaderStageNodeBase =
    NodeImpl<SourceType, Detail::EmptyTypes<void>,
             StaticPropTypes<FilePropImpl<SlotTag<ShaderStageNodeSlots::stageFile>>,
                             FilePropImpl<SlotTag<ShaderStageNodeSlots::patchFile>>>,
             Detail::EmptyTypes<void>>;

// A stage node over its stream's Source type; the concrete classes give the stage type, keys and
// label.
template <class SourceType> class ShaderStageNode : public ShaderStageNodeBase<SourceType> {
public:
    using Requirement = Support::GlVersion<2, 1, 0>;

    // Records of version 0 hold the stage file alone.
    std::uint16_t formatVersion() const override { return 1; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // The stage and patch files with everything they include.
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    // Reloads the stage, whichever property changed.
    void staticPropChanged(StaticProperty* property) override;
    // The stage; empty before the first load and after a failed one.
    std::shared_ptr<Ky::Shader> shader() override { return stage_; }

    FileProp& stageFile() {
        return *this->template typedStaticProp<ShaderStageNodeSlots::stageFile>();
    }
    FileProp& patchFile() {
        return *this->template typedStaticProp<ShaderStageNodeSlots::patchFile>();
    }

protected:
    // type: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
    explicit ShaderStageNode(std::uint32_t type);

private:
    std::uint32_t type_;
    std::shared_ptr<Ky::Shader> stage_;
};

extern template class ShaderStageNode<VertexShaderSource>;
extern template class ShaderStageNode<FragmentShaderSource>;

class VertexShaderNode : public ShaderStageNode<VertexShaderSource> {
public:
    static constexpr const char* key = "shader.vertex";
    static constexpr const char* olderKeys[] = {"v-shader"};

    VertexShaderNode();
    const char* label() const override { return "vertex"; }
    const char* typeKey() const override { return key; }
};

class FragmentShaderNode : public ShaderStageNode<FragmentShaderSource> {
public:
    static constexpr const char* key = "shader.fragment";
    static constexpr const char* olderKeys[] = {"f-shader"};

    FragmentShaderNode();
    const char* label() const override { return "fragment"; }
    const char* typeKey() const override { return key; }
};

} // namespace Kyed::Effect
