#include "effect/shader/program_nodes.h"

#include "base/demo_reader.h"
#include "base/dependency_scanner.h"
#include "base/global_file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/core/graph/node_registration.h"
#include "effect/shader/shader_stage_nodes.h"
#include "effect/shader/stage_loading.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Kyed::Effect {

namespace {

// The stage of the source connected to the input's first sink; empty when there is none.
template <class SinkType> std::shared_ptr<Ky::Shader> connectedStage(InputImpl<SinkType>& input) {
    if (input.sinkCount() == 0)
        return nullptr;
    auto* source = input.typedSink(0).typedSource();
    return source != nullptr ? source->shader() : nullptr;
}

std::uint32_t stageId(const std::shared_ptr<Ky::Shader>& stage) {
    return stage ? stage->id() : 0;
}

// The file of the stage node connected to the input's first sink when that node gives no stage
// (its file failed to load), printable; empty otherwise.
template <class SinkType> std::string failedStageFile(InputImpl<SinkType>& input) {
    if (input.sinkCount() == 0)
        return {};
    auto* source = input.typedSink(0).typedSource();
    using Source = std::remove_pointer_t<decltype(source)>;
    auto* node = dynamic_cast<ShaderStageNode<Source>*>(source);
    if (node == nullptr || node->shader() != nullptr || node->stageFile().path().empty())
        return {};
    return printableName(node->stageFile().path());
}

} // namespace

ShaderLinkerNode::ShaderLinkerNode() {
    typedInput<ShaderLinkerNodeSlots::vertexStage>()->configure("", 0, 1, 0);
    typedInput<ShaderLinkerNodeSlots::fragmentStage>()->configure("", 0, 1, 0);
    typedInput<ShaderLinkerNodeSlots::textures>()->configure("", 0, 0, 0);
    typedInput<ShaderLinkerNodeSlots::matrices>()->configure("", 0, 0, 0);
}

std::shared_ptr<Ky::Program> ShaderLinkerNode::program() {
    const std::shared_ptr<Ky::Shader> vertex =
        connectedStage(*typedInput<ShaderLinkerNodeSlots::vertexStage>());
    const std::shared_ptr<Ky::Shader> fragment =
        connectedStage(*typedInput<ShaderLinkerNodeSlots::fragmentStage>());
    if (stageId(vertex) == linkedVertex_ && stageId(fragment) == linkedFragment_)
        return program_;
    // A pair that fails to link stays without a program until a stage changes: relinking the
    // same stages every frame would fail the same way.
    linkedVertex_ = stageId(vertex);
    linkedFragment_ = stageId(fragment);
    // A stage whose file failed is what lacks the uniforms the project sets: the warnings name it,
    // not the stage linked without it.
    failedStages_.clear();
    for (const std::string& file :
         {failedStageFile(*typedInput<ShaderLinkerNodeSlots::vertexStage>()),
          failedStageFile(*typedInput<ShaderLinkerNodeSlots::fragmentStage>())}) {
        if (!file.empty())
            failedStages_ += (failedStages_.empty() ? "" : " and ") + file;
    }
    try {
        program_ = Ky::Program::create();
        if (!program_)
            throw std::runtime_error("program creation failed");
        program_->addShader(vertex);
        program_->addShader(fragment);
        program_->link();
    } catch (const std::exception& error) {
        logMessage(error.what());
        program_.reset();
    }
    return program_;
}

Input* ShaderLinkerNode::textureInput() {
    return typedInput<ShaderLinkerNodeSlots::textures>();
}

Input* ShaderLinkerNode::matrixInput() {
    return typedInput<ShaderLinkerNodeSlots::matrices>();
}

ShaderMakeNode::ShaderMakeNode() {
    typedInput<ShaderMakeNodeSlots::textures>()->configure("", 0, 0, 0);
    typedInput<ShaderMakeNodeSlots::matrices>()->configure("", 0, 0, 0);
    makeFile().init("", "");
    patchFile().init("", "");
}

void ShaderMakeNode::readStaticProps(DemoReader& reader, std::uint16_t version) {
    if (version >= 1) {
        ShaderMakeNodeBase::readStaticProps(reader, version);
        return;
    }
    makeFile().read(reader);
    reader.check();
}

void ShaderMakeNode::collectFiles(std::set<std::string>& files) {
    const std::shared_ptr<Kyen::FileSystem> fs = Kyen::globalFileSystem();
    scanProgramDependencies(files, makeFile().path(), *fs);
    scanSourceDependencies(files, patchFile().path(), *fs);
}

void ShaderMakeNode::init() {
    staticPropChanged(nullptr);
}

void ShaderMakeNode::staticPropChanged(StaticProperty*) {
    try {
        program_ = loadMakeFile(makeFile().path(), patchFile().path());
    } catch (const std::exception& error) {
        logMessage(loadFailureText(error));
        program_.reset();
    }
}

Input* ShaderMakeNode::textureInput() {
    return typedInput<ShaderMakeNodeSlots::textures>();
}

Input* ShaderMakeNode::matrixInput() {
    return typedInput<ShaderMakeNodeSlots::matrices>();
}

void registerShaderNodes(NodeRegistry& registry) {
    registerNodeKeys<VertexShaderNode, FragmentShaderNode, ShaderLinkerNode, ShaderMakeNode>(
        registry);
    registerOlderNodeKeys<VertexShaderNode, FragmentShaderNode, ShaderLinkerNode, ShaderMakeNode>(
        registry);
}

} // namespace Kyed::Effect
