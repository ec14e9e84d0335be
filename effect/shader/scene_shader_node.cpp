/*
 * Builds lit bank programs for the connected geometry nodes and feeds them per draw, while also
 * reading five generations of stored records. requirements() merges the scene state into the
 * node's options, shaders() builds the programs from the options it is given, with the patch if
 * that works, and setupUniforms() then fills one of them. revision_ rises when the patch file or
 * the options change. On loading, readProps() must come before createBlock(), since the uniform
 * properties it reads extend the numbering of the dynamic properties.
 */
#include "effect/shader/scene_shader_node.h"

#include "base/data_bank.h"
#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "base/dependency_scanner.h"
#include "base/global_file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/shader/chosen_source.h"
#include "effect/shader/scene_shader_uniform_provider.h"
#include "effect/shader/stage_loading.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader_patch.h"

#include <exception>

namespace Kyed::Effect {

namespace {

constexpr const char dataBankPrefix[] = "db://";
constexpr std::size_t dataBankPrefixLength = sizeof(dataBankPrefix) - 1;

// In HSV, saturation 0 with value 1 is white whatever the hue; the last 1 is the alpha.
constexpr Kyen::Rgba opaqueWhiteHsva{0, 0, 1, 1};
constexpr std::uint8_t hsvModel = 1;

// Whether every program of the set that exists holds both of its stages: a patch whose text
// breaks a stage leaves that stage out of the bank's program.
bool complete(const Util::ScenePrograms& programs) {
    for (const auto* program : {&programs.main, &programs.depth, &programs.perspectiveVariance,
                                &programs.orthographicVariance}) {
        if (*program && (*program)->shaders().size() < 2)
            return false;
    }
    return true;
}

// The first version whose records hold fixed dynamic property i.
std::uint16_t firstVersionHolding(std::uint32_t i) {
    // Versions 0, 1, 2, 3 and 4 thus hold 11, 12, 12, 14 and 16 fixed properties. createBlock()
    // shifts indices by the same history, so a property added here needs a step there too.
    switch (i) {
    case SceneShaderNodeSlots::reflectionTint:
    case SceneShaderNodeSlots::refractionTint:
        return 3;
    case SceneShaderNodeSlots::reflectionTintStrength:
    case SceneShaderNodeSlots::refractionTintStrength:
        return 4;
    case SceneShaderNodeSlots::bumpScale:
        return 1;
    default:
        return 0;
    }
}

} // namespace

SceneShaderNode::SceneShaderNode(bool legacy) : legacy_(legacy) {
    typedInput<SceneShaderNodeSlots::textures>()->configure("", 0, 0, 0);
    typedInput<SceneShaderNodeSlots::matrices>()->configure("", 0, 0, 0);
    patchFile().init("", "");
    options().init("", ShaderBank::Options(ShaderBank::Gouraud, ShaderBank::neutralOptionFlags));
    // The loop casts a running number, so the index properties must stay contiguous in the enum.
    // Value 0 makes each of them choose the first sink.
    for (std::uint32_t i = SceneShaderNodeSlots::textureIndex;
         i <= SceneShaderNodeSlots::backColormapIndex; ++i)
        indexProp(static_cast<SceneShaderNodeSlots::StaticProps>(i)).init("", 0);
    typedDynamicProp<SceneShaderNodeSlots::frontColor>()->init("", hsvModel, opaqueWhiteHsva);
    typedDynamicProp<SceneShaderNodeSlots::frontSpecular>()->init("", white);
    typedDynamicProp<SceneShaderNodeSlots::frontShininess>()->init("", 32);
    typedDynamicProp<SceneShaderNodeSlots::backColor>()->init("", hsvModel, opaqueWhiteHsva);
    typedDynamicProp<SceneShaderNodeSlots::backSpecular>()->init("", white);
    typedDynamicProp<SceneShaderNodeSlots::backShininess>()->init("", 32);
    typedDynamicProp<SceneShaderNodeSlots::emission>()->init("", 0);
    typedDynamicProp<SceneShaderNodeSlots::alphaTest>()->init("", 0, 1, 0.5f);
    typedDynamicProp<SceneShaderNodeSlots::reflectivity>()->init("", 0, 1, 0.5f);
    typedDynamicProp<SceneShaderNodeSlots::reflectionTint>()->init("", hsvModel, opaqueWhiteHsva);
    typedDynamicProp<SceneShaderNodeSlots::reflectionTintStrength>()->init("", 1);
    typedDynamicProp<SceneShaderNodeSlots::refractivity>()->init("", 0, 1, 0.5f);
    typedDynamicProp<SceneShaderNodeSlots::refractionRatio>()->init("", 1);
    typedDynamicProp<SceneShaderNodeSlots::refractionTint>()->init("", hsvModel, opaqueWhiteHsva);
    typedDynamicProp<SceneShaderNodeSlots::refractionTintStrength>()->init("", 1);
    typedDynamicProp<SceneShaderNodeSlots::bumpScale>()->init("", 1);
}

void SceneShaderNode::writeProps(DemoWriter& writer) {
    for (std::uint32_t i = 0; i < staticPropCount(); ++i)
        staticProp(i)->write(writer);
    // Stops at the 16 fixed properties and not at dynamicPropCount(), because the uniform
    // properties go out in their own list afterwards. readProps() depends on this order.
    for (std::uint32_t i = 0; i < fixedDynamicPropCount; ++i)
        dynamicProp(i)->write(writer);
    writeUniforms(writer, uniforms_);
}

void SceneShaderNode::readProps(DemoReader& reader, std::uint16_t version) {
    // Legacy records begin with the options, one place after the patch file. Records before
    // version 2 end with refractionCubeIndex, so both colormap indices keep their initial 0.
    const std::uint32_t firstStatic =
        legacy_ ? SceneShaderNodeSlots::options : SceneShaderNodeSlots::patchFile;
    const std::uint32_t statics =
        version >= 2 ? staticPropCount() : std::uint32_t(SceneShaderNodeSlots::frontColormapIndex);
    for (std::uint32_t i = firstStatic; i < statics; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
    for (std::uint32_t i = 0; i < fixedDynamicPropCount; ++i) {
        if (version < firstVersionHolding(i))
            continue;
        dynamicProp(i)->read(reader);
        reader.check();
    }
    if (!legacy_)
        readUniforms(reader, uniforms_);
}

std::int32_t SceneShaderNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                          std::unique_ptr<TimeBlock>& block) {
    // The mapping only raises an index, so one beyond the properties stays beyond them (and is
    // refused by the default) instead of wrapping round to a valid one.
    std::uint32_t i = storedIndex;
    // The bound counts the uniform properties too, so uniforms_ must be filled before blocks are
    // created.
    if (i < dynamicPropCount()) {
        // Each step makes room for a property added later and works on the numbering that the step
        // before leaves, so the order matters. In version 0, index 9 is refractivity: it becomes
        // 10 to pass reflectionTint, then 11 to pass reflectionTintStrength. Index 11, the first
        // uniform property there, goes through 12, 13, 14 and 15 to 16.
        if (version == 0 && i > 10)
            ++i;
        if (version <= 2) {
            if (i > 8)
                ++i;
            if (i > 11)
                ++i;
        }
        if (version <= 3) {
            if (i > 9)
                ++i;
            if (i > 13)
                ++i;
        }
    }
    return SceneShaderNodeBase::createBlock(i, version, block);
}

void SceneShaderNode::collectFiles(std::set<std::string>& files) {
    scanSourceDependencies(files, patchFile().path(), *Kyen::globalFileSystem());
}

std::uint32_t SceneShaderNode::dynamicPropCount() const {
    return fixedDynamicPropCount + static_cast<std::uint32_t>(uniforms_.size());
}

DynamicProperty* SceneShaderNode::dynamicProp(std::uint32_t i) {
    if (i < fixedDynamicPropCount)
        return SceneShaderNodeBase::dynamicProp(i);
    // Index 18 gives uniforms_[2]; i must be below dynamicPropCount().
    return uniforms_[i - fixedDynamicPropCount].property();
}

void SceneShaderNode::staticPropChanged(StaticProperty* property) {
    // The index properties do not raise the revision: chosenTexture() reads their values at each
    // call, so a new index needs no new programs.
    if (property == staticProp(SceneShaderNodeSlots::patchFile) ||
        property == staticProp(SceneShaderNodeSlots::options))
        ++revision_;
}

ShaderBank::Options SceneShaderNode::requirements(const SceneState& state) {
    // This is a copy: the state's HDR and fog flags replace the stored ones in the result only,
    // and the property keeps its own.
    ShaderBank::Options result = options().options();
    result.setHdr(state.hdr != 0);
    result.setFog(state.fogEnabled != 0);
    return result;
}

Util::ScenePrograms SceneShaderNode::shaders(const SceneState& state,
                                             const ShaderBank::Options& options) {
    Ky::ShaderPatch patch;
    if (loadPatch(patch)) {
        try {
            Util::ScenePrograms patched =
                Util::ScenePrograms::build(options, state.lightSetup, true, &patch);
            // One program with a missing stage rejects the whole patched set, so patched and
            // unpatched passes are not mixed.
            if (complete(patched))
                return patched;
            logMessage(printableName(patchFile().path()) +
                       ": the patched stages do not compile; drawing unpatched");
        } catch (const std::exception& error) {
            logMessage(printableName(patchFile().path()) + ": " + error.what() +
                       "; drawing unpatched");
        }
    }
    return Util::ScenePrograms::build(options, state.lightSetup, true);
}

std::uint32_t SceneShaderNode::setupUniforms(const std::shared_ptr<Ky::Program>& program,
                                             SceneState& state, std::uint32_t firstUnit,
                                             DataProvider* provider) {
    if (!program || program->id() == 0)
        return firstUnit;
    SceneShaderUniformProvider uniforms(*this, &state, std::int32_t(firstUnit), provider);
    uniforms.applyUniforms(program);
    // Units are handed on in a chain: if the provider takes 2 to 4, the first uniform property
    // starts at 5 and returns the start for the next.
    std::uint32_t unit = std::uint32_t(uniforms.nextUnit());
    for (const UniformProperty& uniform : uniforms_)
        unit = uniform.apply(*program, unit, input(SceneShaderNodeSlots::textures),
                             input(SceneShaderNodeSlots::matrices));
    return unit;
}

bool SceneShaderNode::loadPatch(Ky::ShaderPatch& patch) const {
    const std::string& name = typedStaticProp<SceneShaderNodeSlots::patchFile>()->path();
    if (name.empty())
        return false;
    try {
        if (name.compare(0, dataBankPrefixLength, dataBankPrefix) != 0) {
            patch = loadNamedPatch(name, *Kyen::globalFileSystem());
            return true;
        }
        DataBank bank(nullptr, -1);
        patch.load(("patch/" + name.substr(dataBankPrefixLength) + ".glsl").c_str(), bank);
        patch.name = name;
        patch.time = 0;
        return true;
    } catch (const std::exception&) {
        // A built-in patch is loaded in place, so after false the contents of patch are not to be
        // used; shaders() then builds without it.
        return false;
    }
}

std::shared_ptr<Ky::Texture>
SceneShaderNode::chosenTexture(SceneShaderNodeSlots::StaticProps indexProp) {
    TextureSource* source = chosenSource<TextureSource>(input(SceneShaderNodeSlots::textures),
                                                        this->indexProp(indexProp).value());
    return source != nullptr ? source->texture() : nullptr;
}

void registerSceneShaderNode(NodeRegistry& registry) {
    using Creator = Support::Factory<SceneShaderNode, SceneShaderNode::Requirement>;
    registerNodeClass<SceneShaderNode>(registry, [] { return Creator()(false); });
    // The old key needs its own creator, because the flag passed here is what tells readProps()
    // that the record lacks the patch file and the uniform list.
    registry.registerNode(SceneShaderNode::legacyKey, [] { return Creator()(true); });
}

} // namespace Kyed::Effect
