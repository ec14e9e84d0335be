#pragma once
// The material modifiers: fourteen draw nodes that each write one field of one material of a
// model file at every render, and draw nothing. Loaded scenes are shared through the scene cache,
// so the material written is the one every node drawing that file reads; a project places a
// modifier ahead of the scene's drawing. The material is chosen by index (wrapping over the
// file's materials; -1 is the last), read at every render, so editing the index needs no reload;
// only another file reloads. A value stays in the material until written again; only the texture
// modifiers give their field up when they leave the timeline (the cube maps to nothing, the
// sphere map back to the one the file named, so that a file's map is never lost).
//
//   "kym.amb", "kym.diff", "kym.spec", "kym.emit"  a colour with alpha (black, alpha 1, held
//        as HSV), written as the colour for the fixed-function pipeline (sRGB-encoded where
//        sRGB textures are missing), alpha as it is;
//   "kym.shiny"   hardness: 0 to 128, truncated toward zero (127.9 gives 127); not finite: 0;
//   "kym.alpha"   alpha test, 0 to 1 (0);   "kym.bump"  bump scale, unbounded (1);
//   "kym.flec", "kym.frac", "kym.frac.r"    reflectivity, refractivity, refraction ratio,
//        0 to 10 (1);
//   "kym.shader"  the program of the connected program source, made current with its
//        textures from unit 0 (so this draw node changes the program and texture bindings);
//   "kym.flec.c", "kym.frac.c"  the reflection and refraction cube maps of the connected source;
//   "kym.flec.s"  the sphere map of the connected 2D texture source.
//
// A source without a program or texture empties the field; an unconnected input writes nothing.
// A file that fails to load leaves the node without a scene and its text in the log. Rendering
// allocates nothing. Main thread only.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/kym/file/material.h"
#include "effect/kym/scene/kym_loading.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed::Effect {

class NodeRegistry;

struct KymMaterialModifierSlots {
    enum StaticProps : std::uint32_t { file, materialIndex };
    enum DynamicProps : std::uint32_t { value };
    enum Inputs : std::uint32_t { source };
};

namespace Detail {
using KymModifierStatics =
    StaticPropTypes<FilePropImpl<SlotTag<KymMaterialModifierSlots::file>>,
                    IntPropImpl<SlotTag<KymMaterialModifierSlots::materialIndex>>>;
} // namespace Detail

// Inputs and DynamicProps: one input and no property, or no input and one property.
template <class Inputs, class DynamicProps>
class KymMaterialModifierNode
    : public NodeImpl<DrawSource, Inputs, Detail::KymModifierStatics, DynamicProps> {
public:
    void collectFiles(std::set<std::string>& files) override {
        files.insert(file().path());
        if (scene_)
            scene_->collectFiles(files);
    }
    void init() override { this->staticPropChanged(nullptr); }
    // None or the file: loads the file again; the material index needs no reload.
    void staticPropChanged(StaticProperty* property) override {
        if (property != nullptr && property != &file())
            return;
        scene_.reset();
        scene_ = Kym::loadKymLogged(file().path());
    }

    FileProp& file() { return *this->template typedStaticProp<KymMaterialModifierSlots::file>(); }
    IntPropBase& materialIndex() {
        return *this->template typedStaticProp<KymMaterialModifierSlots::materialIndex>();
    }
    const Kym::ScenePtr& scene() const { return scene_; }

protected:
    // No file, material 0.
    KymMaterialModifierNode() {
        file().init("", "");
        materialIndex().init("", 0);
    }

    // The material of the index in the loaded scene; null without a scene or materials.
    Kym::Material* material() {
        return scene_ ? scene_->findChangeableMaterial(materialIndex().value()) : nullptr;
    }

private:
    Kym::ScenePtr scene_;
};

// A modifier of a value: Field names its key, its property (Field::Prop, tagged by Field), how
// the property starts (Field::init) and what it writes (Field::write (material, property)).
template <class Field>
class KymSetValueNode
    : public KymMaterialModifierNode<Detail::EmptyTypes<void>, DynamicPropTypes<typename Field::Prop>> {
public:
    static constexpr const char* key = Field::key;

    KymSetValueNode() { Field::init(valueProp()); }

    const char* label() const override { return key; }
    void render() override {
        if (Kym::Material* m = this->material())
            Field::write(*m, valueProp());
    }

    typename Field::Prop& valueProp() {
        return *this->template typedDynamicProp<KymMaterialModifierSlots::value>();
    }
};

// A modifier of a program or a texture: Field names its key, its sink (Field::Sink) and what it
// writes (Field::write (material, source)); a texture field also what its release leaves
// (Field::release (material)).
template <class Field>
class KymSetSourceNode
    : public KymMaterialModifierNode<InputTypes<typename Field::Sink>, Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = Field::key;

    KymSetSourceNode() {
        this->template typedInput<KymMaterialModifierSlots::source>()->configure("", 1, 1, 1);
    }

    const char* label() const override { return key; }
    void render() override {
        auto* source = connected();
        if (source == nullptr)
            return;
        if (Kym::Material* m = this->material())
            Field::write(*m, *source);
    }
    void releaseResources() override {
        if constexpr (Field::releases) {
            if (Kym::Material* m = this->material())
                Field::release(*m);
        }
    }

private:
    auto* connected() {
        auto& input = *this->template typedInput<KymMaterialModifierSlots::source>();
        return input.sinkCount() > 0 ? Field::sourceOf(input.typedSink(0)) : nullptr;
    }
};

namespace KymMaterialFields {

// Colours.
template <class Tag> struct ColourField {
    using Prop = ColorAlphaPropImpl<Tag>;
    static void init(Prop& p) { p.init("", Hsva{0, 0, 0, 1}); }
};
struct Ambient : ColourField<Ambient> {
    static constexpr const char* key = "kym.amb";
    static void write(Kym::Material& m, const Prop& p) { m.setAmbient(p.outputRgba()); }
};
struct Diffuse : ColourField<Diffuse> {
    static constexpr const char* key = "kym.diff";
    static void write(Kym::Material& m, const Prop& p) { m.setDiffuse(p.outputRgba()); }
};
struct Specular : ColourField<Specular> {
    static constexpr const char* key = "kym.spec";
    static void write(Kym::Material& m, const Prop& p) { m.setSpecular(p.outputRgba()); }
};
struct Emission : ColourField<Emission> {
    static constexpr const char* key = "kym.emit";
    static void write(Kym::Material& m, const Prop& p) { m.setEmission(p.outputRgba()); }
};

// Numbers.
template <class Tag, int Maximum, int Default> struct RatioField {
    using Prop = BoundedFloatPropImpl<Tag>;
    static void init(Prop& p) { p.init("", 0, float(Maximum), float(Default)); }
};
struct Shininess {
    static constexpr const char* key = "kym.shiny";
    using Prop = BoundedFloatPropImpl<Shininess>;
    static void init(Prop& p) { p.init("", 0, 128, 0); }
    static void write(Kym::Material& m, const Prop& p);
};
struct AlphaTest : RatioField<AlphaTest, 1, 0> {
    static constexpr const char* key = "kym.alpha";
    static void write(Kym::Material& m, const Prop& p) { m.setAlphaTest(p.value()); }
};
struct BumpScale {
    static constexpr const char* key = "kym.bump";
    using Prop = FloatPropImpl<BumpScale>;
    static void init(Prop& p) { p.init("", 1.0f); }
    static void write(Kym::Material& m, const Prop& p) { m.setBumpScale(p.value()); }
};
struct Reflectivity : RatioField<Reflectivity, 10, 1> {
    static constexpr const char* key = "kym.flec";
    static void write(Kym::Material& m, const Prop& p) { m.setReflectivity(p.value()); }
};
struct Refractivity : RatioField<Refractivity, 10, 1> {
    static constexpr const char* key = "kym.frac";
    static void write(Kym::Material& m, const Prop& p) { m.setRefractivity(p.value()); }
};
struct RefractionRatio : RatioField<RefractionRatio, 10, 1> {
    static constexpr const char* key = "kym.frac.r";
    static void write(Kym::Material& m, const Prop& p) { m.setRefractionRatio(p.value()); }
};

// Programs and textures.
struct Shader {
    static constexpr const char* key = "kym.shader";
    static constexpr bool releases = false;
    using Sink = SinkImpl<StreamType_program, ShaderProgramSource>;
    static ShaderProgramSource* sourceOf(Sink& sink) { return sink.typedSource(); }
    static void write(Kym::Material& m, ShaderProgramSource& source) {
        m.setProgram(source.bind(0, nullptr));
    }
};
template <class KindSink> struct TextureField {
    static constexpr bool releases = true;
    using Sink = KindSink;
    static auto* sourceOf(Sink& sink) { return sink.kindSource(); }
};
struct ReflectionCubeMap : TextureField<TextureCubeSink> {
    static constexpr const char* key = "kym.flec.c";
    static void write(Kym::Material& m, TextureCubeSource& s) { m.setReflectionCubeMap(s.texture()); }
    static void release(Kym::Material& m) { m.setReflectionCubeMap(nullptr); }
};
struct ReflectionSphereMap : TextureField<Texture2dSink> {
    static constexpr const char* key = "kym.flec.s";
    static void write(Kym::Material& m, Texture2dSource& s) { m.setSphereMap(s.texture()); }
    static void release(Kym::Material& m) { m.setSphereMap(m.fileSphereMap()); }
};
struct RefractionCubeMap : TextureField<TextureCubeSink> {
    static constexpr const char* key = "kym.frac.c";
    static void write(Kym::Material& m, TextureCubeSource& s) { m.setRefractionCubeMap(s.texture()); }
    static void release(Kym::Material& m) { m.setRefractionCubeMap(nullptr); }
};

} // namespace KymMaterialFields

using KymSetAmbientNode = KymSetValueNode<KymMaterialFields::Ambient>;
using KymSetDiffuseNode = KymSetValueNode<KymMaterialFields::Diffuse>;
using KymSetSpecularNode = KymSetValueNode<KymMaterialFields::Specular>;
using KymSetEmissionNode = KymSetValueNode<KymMaterialFields::Emission>;
using KymSetShininessNode = KymSetValueNode<KymMaterialFields::Shininess>;
using KymSetShaderNode = KymSetSourceNode<KymMaterialFields::Shader>;
using KymSetAlphaTestNode = KymSetValueNode<KymMaterialFields::AlphaTest>;
using KymSetBumpScaleNode = KymSetValueNode<KymMaterialFields::BumpScale>;
using KymSetReflectionCubeMapNode = KymSetSourceNode<KymMaterialFields::ReflectionCubeMap>;
using KymSetReflectionSphereMapNode = KymSetSourceNode<KymMaterialFields::ReflectionSphereMap>;
using KymSetReflectivityNode = KymSetValueNode<KymMaterialFields::Reflectivity>;
using KymSetRefractionCubeMapNode = KymSetSourceNode<KymMaterialFields::RefractionCubeMap>;
using KymSetRefractivityNode = KymSetValueNode<KymMaterialFields::Refractivity>;
using KymSetRefractionRatioNode = KymSetValueNode<KymMaterialFields::RefractionRatio>;

// Registers the fourteen keys in the order above, each listed in the empty category after it.
void registerKymMaterialModifierNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
