#pragma once
// The colour-map nodes: "colorfn.map.1" bakes the colour function on its input along the grey
// axis into a 1D texture, "colorfn.map.3" over the whole RGB cube into a 3D texture, so that a
// chain of colour functions costs one texture lookup. The texture is baked when it is asked for
// and something that affects it changed: a property or input of the node, or any node upstream.
// A size the driver refuses leaves no texture, and every later request tries again.

#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/stamp_clock.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/color_map_bake.h"
#include "effect/nodes/texture/texture_choices.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

using ColorMapFunctionSink = SinkImpl<StreamType_color_func, ColorFuncSource>;

// What both nodes share: one colour-function input with one sink (Slots::function), the texture
// and its bake.
template <class Slots, class SourceType, class StaticProps, class DynamicProps>
class ColorMapNode
    : public NodeImpl<SourceType, InputTypes<ColorMapFunctionSink>, StaticProps, DynamicProps> {
public:
    ColorMapNode() { this->template typedInput<Slots::function>()->configure("", 1, 1, 1); }

    const char* infoText() const override { return ""; }
    void releaseResources() override { map_.release(); }

    // Bakes when the node's properties or inputs changed, when there is no texture, or when a
    // node upstream changed after the last bake.
    std::shared_ptr<Ky::Texture> texture() override {
        const std::shared_ptr<Ky::Texture>& current = map_.texture();
        const bool stale = this->propsChanged() || this->inputsChanged() || !current ||
                           current->id() == 0 || upstream_.modifiedSince(this, this->changeStamp());
        if (stale && map_.bake(settings(), function())) {
            this->clearChanged();
            this->setChangeStamp(stampClock());
        }
        return map_.texture();
    }

    // The connected colour function; null without one.
    ColorFuncSource* function() {
        auto& input = *this->template typedInput<Slots::function>();
        return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
    }

protected:
    virtual ColorMapSettings settings() = 0;

private:
    ColorMapTexture map_;
    // The walk over the graph upstream, asked on every request.
    GraphWalk upstream_;
};

struct ColorMap1dNodeSlots {
    enum Inputs : std::uint32_t { function };
    enum StaticProps : std::uint32_t { format, filter, wrap, linearInput, linearOutput };
    enum DynamicProps : std::uint32_t { samples };
};

struct ColorMap3dNodeSlots {
    enum Inputs : std::uint32_t { function };
    enum StaticProps : std::uint32_t {
        format,
        filter,
        wrapS,
        wrapT,
        wrapR,
        linearInput,
        linearOutput
    };
    enum DynamicProps : std::uint32_t { size };
};

using ColorMap1dNodeBase = ColorMapNode<
    ColorMap1dNodeSlots, Texture1dSource,
    StaticPropTypes<
        TextureEnum<ColorMap1dNodeSlots::format>, TextureEnum<ColorMap1dNodeSlots::filter>,
        TextureEnum<ColorMap1dNodeSlots::wrap>, TextureFlag<ColorMap1dNodeSlots::linearInput>,
        TextureFlag<ColorMap1dNodeSlots::linearOutput>>,
    DynamicPropTypes<BoundedIntPropImpl<SlotTag<ColorMap1dNodeSlots::samples>>>>;

class ColorMap1dNode : public ColorMap1dNodeBase {
public:
    static constexpr const char* key = "colorfn.map.1";

    // GL_SRGB, linear filtering, repeated, a linear input, an sRGB output, 64 samples.
    ColorMap1dNode();
    const char* label() const override { return "colormap.1"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return 1; }
    // Version 0 records hold the format, filter, wrap and samples alone.
    void readProps(DemoReader& reader, std::uint16_t version) override;

    BoundedIntPropBase& samples() { return *typedDynamicProp<ColorMap1dNodeSlots::samples>(); }

protected:
    ColorMapSettings settings() override;
};

using ColorMap3dNodeBase = ColorMapNode<
    ColorMap3dNodeSlots, Texture3dSource,
    StaticPropTypes<
        TextureEnum<ColorMap3dNodeSlots::format>, TextureEnum<ColorMap3dNodeSlots::filter>,
        TextureEnum<ColorMap3dNodeSlots::wrapS>, TextureEnum<ColorMap3dNodeSlots::wrapT>,
        TextureEnum<ColorMap3dNodeSlots::wrapR>, TextureFlag<ColorMap3dNodeSlots::linearInput>,
        TextureFlag<ColorMap3dNodeSlots::linearOutput>>,
    DynamicPropTypes<BoundedIntPropImpl<SlotTag<ColorMap3dNodeSlots::size>>>>;

class ColorMap3dNode : public ColorMap3dNodeBase {
public:
    static constexpr const char* key = "colorfn.map.3";

    // GL_SRGB, linear filtering, repeated on all three axes, sRGB input and output, 32 samples a
    // side.
    ColorMap3dNode();
    const char* label() const override { return "colormap.3"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return 2; }
    // Version 0 records hold the format and size; version 1 records lack the two flags.
    void readProps(DemoReader& reader, std::uint16_t version) override;

    BoundedIntPropBase& size() { return *typedDynamicProp<ColorMap3dNodeSlots::size>(); }

protected:
    ColorMapSettings settings() override;
};

// Register "colorfn.map.1" and "colorfn.map.3" under their keys, outside the category tree.
void registerColorMap1dNode(NodeRegistry& registry);
void registerColorMap3dNode(NodeRegistry& registry);

} // namespace Kyed::Effect
