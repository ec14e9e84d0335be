#pragma once
// Two fixed-function overlay nodes. "color-mask" (older key "color mask") adds a texture, tinted
// by a colour, into a rectangle of the viewport: the rectangle is in viewport units, (0, 0) the
// lower left and (1, 1) the upper right corner, and the texels are multiplied by the tint and
// added (GL_ONE, GL_ONE). "fade" draws its first input and covers it with a colour of animated
// opacity, optionally modulating the texture of its second input; at full opacity it draws only
// that texture (or its source's own content, when the source renders into a frame buffer of its
// own) or an opaque fill.
//
// Both load the projection with glOrtho(0, 1, 0, 1, -1, 1) and leave it loaded, leave the blend
// function as they set it, and put every other state they touch back. They draw with program 0,
// so a program the caller left current cannot take over the quad.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

class NodeRegistry;

struct ColorMaskNodeSlots {
    enum Inputs : std::uint32_t { image };
    enum DynamicProps : std::uint32_t { tint, left, bottom, width, height };
};

// Properties, all unnamed: tint (black, stored as HSV), left and bottom edge (0), width and
// height (1).
class ColorMaskNode
    : public NodeImpl<DrawSource, InputTypes<Texture2dSink>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<ColorPropImpl<SlotTag<ColorMaskNodeSlots::tint>>,
                                       FloatPropImpl<SlotTag<ColorMaskNodeSlots::left>>,
                                       FloatPropImpl<SlotTag<ColorMaskNodeSlots::bottom>>,
                                       FloatPropImpl<SlotTag<ColorMaskNodeSlots::width>>,
                                       FloatPropImpl<SlotTag<ColorMaskNodeSlots::height>>>> {
public:
    static constexpr const char* key = "color-mask";
    static constexpr const char* olderKeys[] = {"color mask"};

    ColorMaskNode();
    const char* label() const override { return key; }
    // Nothing without a texture with a GL name.
    void render() override;
};

struct FadeNodeSlots {
    enum Inputs : std::uint32_t { drawing, image };
    enum DynamicProps : std::uint32_t { color };
};

// Property: the fade colour and opacity (white, stored as HSV, alpha 0). The decisions read the
// stored alpha; the quad is drawn in the drawing colour, alpha included.
class FadeNode
    : public NodeImpl<DrawSource, InputTypes<DrawSink, Texture2dSink>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<ColorAlphaPropImpl<SlotTag<FadeNodeSlots::color>>>> {
public:
    static constexpr const char* key = "fade";

    FadeNode();
    const char* label() const override { return key; }
    void render() override;

private:
    // The unit quad in the fade colour, textured when the texture has a GL name.
    void drawQuad(const std::shared_ptr<Ky::Texture>& texture);
};

// Registers "color mask", then "color-mask".
void registerColorMaskNode(NodeRegistry& registry);
// Registers "fade".
void registerFadeNode(NodeRegistry& registry);

} // namespace Kyed::Effect
