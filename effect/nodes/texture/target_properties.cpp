/*
 * Supplies the choice lists, ranges and first values of the properties that render-target nodes
 * share, and reads their current values back into one settings object. The init functions are
 * called by the constructors of the property templates in the header, so the lists and limits
 * stand here once while the templates only add a slot. Later, targetSettingsOf finds the same
 * properties through a node's table of slot indices, which must name properties of the types it
 * casts to.
 */
#include "effect/nodes/texture/target_properties.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/static_property.h"
#include "effect/core/util/render_target_formats.h"
#include "effect/core/util/sample_count.h"
#include "effect/nodes/texture/render_target.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"

namespace Kyed::Effect {

// The entry with a null name closes the list, because init receives the list without a count; new
// choices go above it.
const EnumChoice targetMinFilters[] = {{GL_LINEAR, ""},
                                       {GL_NEAREST, ""},
                                       {GL_LINEAR_MIPMAP_NEAREST, ""},
                                       {GL_LINEAR_MIPMAP_LINEAR, ""},
                                       {0, nullptr}};

const EnumChoice targetMagFilters[] = {{GL_LINEAR, ""}, {GL_NEAREST, ""}, {0, nullptr}};

const EnumChoice targetWraps[] = {{GL_CLAMP, ""},           {GL_REPEAT, ""},
                                  {GL_CLAMP_TO_EDGE, ""},   {GL_CLAMP_TO_BORDER, ""},
                                  {GL_MIRRORED_REPEAT, ""}, {0, nullptr}};

void initTargetFormat(EnumProp& prop) {
    prop.init("", Util::renderTargetFormats, GL_SRGB);
}

void initTargetMinFilter(EnumProp& prop) {
    prop.init("", targetMinFilters, GL_LINEAR);
}

void initTargetMagFilter(EnumProp& prop) {
    prop.init("", targetMagFilters, GL_LINEAR);
}

void initTargetWrap(EnumProp& prop) {
    prop.init("", targetWraps, GL_CLAMP_TO_EDGE);
}

void initTargetSamples(BoundedIntPropBase& prop) {
    prop.init("", -1, 32, -1);
}

// The upper bound must stay above the lower bound of 1: a driver maximum of 16 gives the range 1
// to 16, while 1 or 0 gives 1 to 2.
void initTargetAnisotropy(BoundedFloatPropBase& prop) {
    const float driverMaximum = Ky::glLimits().maxAnisotropy;
    prop.init("", 1, driverMaximum > 1 ? driverMaximum : 2, 1);
}

namespace {

// The cast is not checked at run time, so slot must be the index of an enumeration property of
// this node.
std::uint32_t enumAt(Node& node, std::uint32_t slot) {
    return std::uint32_t(static_cast<EnumProp&>(*node.staticProp(slot)).value());
}

bool switchAt(Node& node, std::uint32_t slot) {
    return static_cast<BoolPropBase&>(*node.staticProp(slot)).value();
}

} // namespace

RenderTargetSettings targetSettingsOf(Node& node, const TargetPropSlots& slots) {
    // TargetPropSlots has no slot for the anisotropy or the size, so a caller that needs them sets
    // them on the result.
    RenderTargetSettings settings;
    settings.format = enumAt(node, slots.format);
    settings.samples = Util::sampleCount(
        static_cast<BoundedIntPropBase&>(*node.staticProp(slots.samples)).value());
    settings.depthBuffer = switchAt(node, slots.depthBuffer);
    settings.stencilBuffer = switchAt(node, slots.stencilBuffer);
    settings.minFilter = enumAt(node, slots.minFilter);
    settings.magFilter = enumAt(node, slots.magFilter);
    settings.wrapS = enumAt(node, slots.wrapS);
    settings.wrapT = enumAt(node, slots.wrapT);
    return settings;
}

std::uint32_t legacyTargetFormat(bool alpha, bool isFloat) {
    // GL_R11F_G11F_B10F packs a pixel into 32 bits where GL_RGBA16F takes 64, but it has no alpha
    // and cannot hold negative values.
    if (isFloat)
        return alpha ? GL_RGBA16F : GL_R11F_G11F_B10F;
    return alpha ? GL_SRGB_ALPHA : GL_SRGB;
}

} // namespace Kyed::Effect
