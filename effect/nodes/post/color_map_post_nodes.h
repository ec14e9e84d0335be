#pragma once
// The colour-map post nodes: draw the image of a 2D texture over the whole viewport with each
// pixel's colour looked up in colour maps that other nodes supply.
//   "post.colormap.1"         one to three 1D maps: with one or two connected, the first
//                             connected map at the pixel's luminance; with three, red, green and
//                             blue each through its own map
//   "post.colormap.3"         one colour cube, optionally after a matrix from a matrix source
//   "post.colormap.1.radial"  two 1D maps at the luminance, mixed by the distance from a centre
//   "post.colormap.3.radial"  two colour cubes, mixed by the distance from a centre
// An opacity of 1 maps fully, one between 0 and 1 mixes the mapped and the unmapped colour, and
// 0 (or missing maps) draws the image unchanged. The two post nodes also have a blend mode (see
// post_blend_mode.h) and give the blend enable back afterwards; the blend function stays set.
// Each class shares one shader set among its living nodes. The image is drawn from unit 0, the
// maps from units 1 to 3; bindings, active unit and program are restored.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_sinks.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;
struct ColorMapShaders;

struct ColorMapNodeSlots {
    enum Inputs : std::uint32_t { image, maps, matrix };
    enum StaticProps : std::uint32_t { blendMode };
    enum DynamicProps : std::uint32_t { opacity, center, radius };
};

using ColorMapBlendProp = EnumPropImpl<SlotTag<ColorMapNodeSlots::blendMode>>;
using ColorMapOpacityProp = BoundedFloatPropImpl<SlotTag<ColorMapNodeSlots::opacity>>;
using ColorMapCenterProp = VectorPropImpl<SlotTag<ColorMapNodeSlots::center>, 2>;
using ColorMapRadiusProp = FloatPropImpl<SlotTag<ColorMapNodeSlots::radius>>;

// What the four classes share: the image on input 0, the maps on input 1, the opacity (1, 0 to 1)
// as dynamic property 0, and the class's shader set.
template <class Inputs, class StaticProps, class DynamicProps>
class ColorMapPostNode : public NodeImpl<DrawSource, Inputs, StaticProps, DynamicProps> {
public:
    using Requirement = Support::GlVersion<2, 1, 0>;

    const std::shared_ptr<ColorMapShaders>& shaders() const { return shaders_; }

protected:
    Texture2dSource* image() {
        auto& input = *this->template typedInput<ColorMapNodeSlots::image>();
        return input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
    }
    // The source on map sink k, or null.
    auto* mapSource(std::uint32_t k) {
        auto& input = *this->template typedInput<ColorMapNodeSlots::maps>();
        return k < input.sinkCount() ? input.typedSink(k).kindSource() : nullptr;
    }
    float opacity() const {
        return this->template typedDynamicProp<ColorMapNodeSlots::opacity>()->value();
    }

    std::shared_ptr<ColorMapShaders> shaders_;
};

// The post nodes: a blend mode (static 0: 0, 1, 2) and the opacity. Records of version 0 hold
// only the opacity.
template <class Inputs>
class PostColorMapNode : public ColorMapPostNode<Inputs, StaticPropTypes<ColorMapBlendProp>,
                                                 DynamicPropTypes<ColorMapOpacityProp>> {
public:
    static constexpr std::uint16_t currentVersion = 1;

    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;

protected:
    PostColorMapNode();
    std::int32_t blendMode() const {
        return this->template typedStaticProp<ColorMapNodeSlots::blendMode>()->value();
    }
};

// The radial nodes: opacity, centre ((0.5, 0.5): fractions of the viewport from its lower left
// corner) and radius (0.25: a fraction of the viewport height). Two maps.
template <class MapSink>
class RadialColorMapNode
    : public ColorMapPostNode<
          InputTypes<Texture2dSink, MapSink>, Detail::EmptyTypes<void>,
          DynamicPropTypes<ColorMapOpacityProp, ColorMapCenterProp, ColorMapRadiusProp>> {
public:
    // The window-space centre (x + w cx, y + h cy) and the squared radius (h r)^2 for the cached
    // viewport.
    std::array<float, 3> centerAndRadius() const;

protected:
    RadialColorMapNode();
    // The mapped pass over both maps on units 1 and 2 as `target`.
    void drawMapped(const Ky::Texture* image, const Ky::Texture* inner, const Ky::Texture* outer,
                    std::uint32_t target);
};

class PostColorMap1dNode final : public PostColorMapNode<InputTypes<Texture2dSink, Texture1dSink>> {
public:
    static constexpr const char* key = "post.colormap.1";
    PostColorMap1dNode();
    const char* label() const override { return "colormap.1"; }
    const char* typeKey() const override { return key; }
    void init() override;
    void render() override;
};

class PostColorMap3dNode final
    : public PostColorMapNode<
          InputTypes<Texture2dSink, Texture3dSink, SinkImpl<StreamType_matrix, MatrixSource>>> {
public:
    static constexpr const char* key = "post.colormap.3";
    PostColorMap3dNode();
    const char* label() const override { return "colormap.3"; }
    const char* typeKey() const override { return key; }
    void init() override;
    void render() override;
};

class RadialColorMap1dNode final : public RadialColorMapNode<Texture1dSink> {
public:
    static constexpr const char* key = "post.colormap.1.radial";
    const char* label() const override { return "colormap.1.rad"; }
    const char* typeKey() const override { return key; }
    void init() override;
    void render() override;
};

class RadialColorMap3dNode final : public RadialColorMapNode<Texture3dSink> {
public:
    static constexpr const char* key = "post.colormap.3.radial";
    const char* label() const override { return "colormap.3.rad"; }
    const char* typeKey() const override { return key; }
    void init() override;
    void render() override;
};

// Each registers its class's one key with the creator that requires OpenGL 2.1; none is listed in
// a category.
void registerPostColorMap1dNode(NodeRegistry& registry);
void registerPostColorMap3dNode(NodeRegistry& registry);
void registerRadialColorMap1dNode(NodeRegistry& registry);
void registerRadialColorMap3dNode(NodeRegistry& registry);

} // namespace Kyed::Effect
