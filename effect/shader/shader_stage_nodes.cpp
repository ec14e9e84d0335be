/*
 * Keeps one compiled stage in step with two file properties. Initialisation and property changes
 * both end in staticPropChanged, which loads the stage anew and replaces the one that shader()
 * hands out.
 */
#include "effect/shader/shader_stage_nodes.h"

#include "base/demo_reader.h"
#include "base/dependency_scanner.h"
#include "base/global_file_system.h"
#include "base/log.h"
#include "effect/shader/stage_loading.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/shader.h"

#include <exception>

namespace Kyed::Effect {

template <class SourceType>
ShaderStageNode<SourceType>::ShaderStageNode(std::uint32_t type) : type_(type) {
    stageFile().init("", "");
    patchFile().init("", "");
}

template <class SourceType>
void ShaderStageNode<SourceType>::readProps(DemoReader& reader, std::uint16_t version) {
    // A version 0 record has no patch entry, so the patch property keeps what the constructor gave
    // it; the base reader would expect both.
    if (version >= 1) {
        ShaderStageNodeBase<SourceType>::readProps(reader, version);
        return;
    }
    stageFile().read(reader);
    reader.check();
}

template <class SourceType>
void ShaderStageNode<SourceType>::collectFiles(std::set<std::string>& files) {
    const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
    scanSourceDependencies(files, stageFile().path(), *fs);
    scanSourceDependencies(files, patchFile().path(), *fs);
}

template <class SourceType> void ShaderStageNode<SourceType>::init() {
    staticPropChanged(nullptr);
}

template <class SourceType> void ShaderStageNode<SourceType>::staticPropChanged(StaticProperty*) {
    try {
        stage_ = loadStageFile(type_, stageFile().path(), patchFile().path());
    } catch (const std::exception& error) {
        logMessage(loadFailureText(error));
        // A throwing load never reaches the assignment, so the previous stage must be dropped here
        // or it would go on being served.
        stage_.reset();
    }
}

// The member bodies are visible only here, so a further source type needs its own instantiation.
template class ShaderStageNode<VertexShaderSource>;
template class ShaderStageNode<FragmentShaderSource>;

VertexShaderNode::VertexShaderNode() : ShaderStageNode(GL_VERTEX_SHADER) {}

FragmentShaderNode::FragmentShaderNode() : ShaderStageNode(GL_FRAGMENT_SHADER) {}

} // namespace Kyed::Effect
