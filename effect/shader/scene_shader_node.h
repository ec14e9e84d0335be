#pragma once
// The scene-shader patch node: hands the geometry nodes connected to it the shader bank's lit
// programs, built with the node's own bank options and, optionally, rewritten by a patch file (a
// project file, or "db://name" for the built-in "patch/name.glsl"). For each draw it sets the
// material uniforms from its animatable properties, the textures from its texture input (else
// from the drawing node) and the patch's own uniforms through its uniform properties.
//
// Created under "shader.scene.patch" and, for old projects, "shader.scene", whose records hold
// neither the patch file nor the uniform properties; both are written back in the current form.
// Main thread only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/shader_options_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/shader/uniform_property.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ky {
class ShaderPatch;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;

struct SceneShaderNodeSlots {
    enum Inputs : std::uint32_t { textures, matrices };
    // The index properties choose a sink of the texture input for the provider operation of their
    // name.
    enum StaticProps : std::uint32_t {
        patchFile,
        options,
        textureIndex,
        normalMapIndex,
        tangentMapIndex,
        bumpMapIndex,
        ambientMapIndex,
        allLightMapIndex,
        reflectionSphereIndex,
        reflectionCubeIndex,
        refractionCubeIndex,
        frontColormapIndex,
        backColormapIndex,
    };
    enum DynamicProps : std::uint32_t {
        frontColor,
        frontSpecular,
        frontShininess,
        backColor,
        backSpecular,
        backShininess,
        emission,
        alphaTest,
        reflectivity,
        reflectionTint,
        reflectionTintStrength,
        refractivity,
        refractionRatio,
        refractionTint,
        refractionTintStrength,
        bumpScale,
    };
};

template <auto Slot> using SceneShaderIndexProp = IntPropImpl<SlotTag<Slot>>;
template <auto Slot>
using SceneShaderAbsProp = PropFilter<FloatPropImpl<SlotTag<Slot>>, Util::Filter::Abs>;

using SceneShaderNodeBase =
    NodeImpl<SceneShaderSource,
             InputTypes<SinkImpl<StreamType_texture, TextureSource>,
                        SinkImpl<StreamType_matrix, MatrixSource>>,
             StaticPropTypes<FilePropImpl<SlotTag<SceneShaderNodeSlots::patchFile>>,
                             ShaderOptionsPropImpl<SlotTag<SceneShaderNodeSlots::options>>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::textureIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::normalMapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::tangentMapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::bumpMapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::ambientMapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::allLightMapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::reflectionSphereIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::reflectionCubeIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::refractionCubeIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::frontColormapIndex>,
                             SceneShaderIndexProp<SceneShaderNodeSlots::backColormapIndex>>,
             DynamicPropTypes<ColorAlphaPropImpl<SlotTag<SceneShaderNodeSlots::frontColor>>,
                              ColorPropImpl<SlotTag<SceneShaderNodeSlots::frontSpecular>>,
                              SceneShaderAbsProp<SceneShaderNodeSlots::frontShininess>,
                              ColorAlphaPropImpl<SlotTag<SceneShaderNodeSlots::backColor>>,
                              ColorPropImpl<SlotTag<SceneShaderNodeSlots::backSpecular>>,
                              SceneShaderAbsProp<SceneShaderNodeSlots::backShininess>,
                              FloatPropImpl<SlotTag<SceneShaderNodeSlots::emission>>,
                              BoundedFloatPropImpl<SlotTag<SceneShaderNodeSlots::alphaTest>>,
                              BoundedFloatPropImpl<SlotTag<SceneShaderNodeSlots::reflectivity>>,
                              ColorAlphaPropImpl<SlotTag<SceneShaderNodeSlots::reflectionTint>>,
                              FloatPropImpl<SlotTag<SceneShaderNodeSlots::reflectionTintStrength>>,
                              BoundedFloatPropImpl<SlotTag<SceneShaderNodeSlots::refractivity>>,
                              SceneShaderAbsProp<SceneShaderNodeSlots::refractionRatio>,
                              ColorAlphaPropImpl<SlotTag<SceneShaderNodeSlots::refractionTint>>,
                              FloatPropImpl<SlotTag<SceneShaderNodeSlots::refractionTintStrength>>,
                              FloatPropImpl<SlotTag<SceneShaderNodeSlots::bumpScale>>>>;

class SceneShaderNode : public SceneShaderNodeBase {
public:
    static constexpr const char* key = "shader.scene.patch";
    static constexpr const char* legacyKey = "shader.scene";
    using Requirement = Support::GlVersion<2, 1, 0>;
    // The dynamic properties before the uniform properties.
    static constexpr std::uint32_t fixedDynamicPropCount = 16;

    // legacy: made under the old key, whose records hold no patch file and no uniform list.
    explicit SceneShaderNode(bool legacy = false);

    const char* label() const override { return "shader"; }
    // The current key for both kinds, so that an old node is written in the current form.
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return 4; }

    // The current form: statics, the fixed dynamics, the uniform list.
    void writeProps(DemoWriter& writer) override;
    // Records of versions 0-4; a property that the version lacks keeps its initial value.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Maps the property index of an older record's block to the current numbering.
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    // The patch file and the files it includes.
    void collectFiles(std::set<std::string>& files) override;

    std::uint32_t dynamicPropCount() const override;
    // Fixed property i, then the uniform properties' properties.
    DynamicProperty* dynamicProp(std::uint32_t i) override;
    // A new patch file or new options make the geometry nodes fetch their programs again.
    void staticPropChanged(StaticProperty* property) override;

    std::uint16_t revision() override { return revision_; }
    // The options property's value with the state's HDR and fog flags.
    ShaderBank::Options requirements(const SceneState& state) override;
    // The bank's four programs for the options and the state's lights, patched when the patch
    // file loads; a patch that loads but does not build is logged and the programs are built
    // unpatched.
    Util::ScenePrograms shaders(const SceneState& state,
                                const ShaderBank::Options& options) override;
    // The material uniforms, then the uniform properties; returns the next free unit (firstUnit
    // for a missing program).
    std::uint32_t setupUniforms(const std::shared_ptr<Ky::Program>& program, SceneState& state,
                                std::uint32_t firstUnit, DataProvider* provider) override;

    // Fills patch from the patch file; false (and nothing reported) when there is none or it
    // cannot be read.
    bool loadPatch(Ky::ShaderPatch& patch) const;

    // The texture that the index property chooses from the texture input; empty when the input
    // has no sinks or the chosen sink is empty.
    std::shared_ptr<Ky::Texture> chosenTexture(SceneShaderNodeSlots::StaticProps indexProp);
    // Dynamic property Slot's value (through its filter) or working colour.
    template <std::size_t Slot> float value() const {
        return this->template typedDynamicProp<Slot>()->value();
    }
    template <std::size_t Slot> Kyen::Rgba color() const {
        return this->template typedDynamicProp<Slot>()->outputRgba();
    }

    bool legacy() const { return legacy_; }
    FileProp& patchFile() { return *typedStaticProp<SceneShaderNodeSlots::patchFile>(); }
    ShaderOptionsProp& options() { return *typedStaticProp<SceneShaderNodeSlots::options>(); }
    IntPropBase& indexProp(SceneShaderNodeSlots::StaticProps slot) {
        return static_cast<IntPropBase&>(*staticProp(slot));
    }
    void addUniform(UniformProperty uniform) { uniforms_.push_back(std::move(uniform)); }
    const std::vector<UniformProperty>& uniforms() const { return uniforms_; }

private:
    bool legacy_;
    std::uint16_t revision_ = 0;
    std::vector<UniformProperty> uniforms_;
};

// Registers "shader.scene.patch" and the old "shader.scene", both created only with OpenGL 2.1.
void registerSceneShaderNode(NodeRegistry& registry);

} // namespace Kyed::Effect
