/*
 * Fixes the choices, defaults and record layouts of the two colour-map nodes and turns their
 * properties into the settings of a bake. A constructor sets the defaults first, and a record read
 * afterwards overwrites the properties it holds. When the base class's texture() finds the texture
 * stale, it calls settings(), which gathers the current values afresh, so no copy of them has to
 * be kept in step. Format and size go on as requested; the bake resolves what the driver allows.
 */
#include "effect/nodes/texture/color_map_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_api.h"

#include <initializer_list>

namespace Kyed::Effect {

namespace {

// The tables are passed on without a length, so the entry with the null name has to stay last.
const EnumChoice formats[] = {
    {GL_RGB, ""},
    {GL_SRGB, ""},
    {GL_RGB16F, ""},
    {GL_RGB32F, ""},
    {GL_R11F_G11F_B10F, ""},
    {GL_LUMINANCE, ""},
    {GL_SLUMINANCE, ""},
    {GL_LUMINANCE16F_ARB, ""},
    {GL_LUMINANCE32F_ARB, ""},
    {0, nullptr},
};

const EnumChoice filters[] = {{GL_LINEAR, ""}, {GL_NEAREST, ""}, {0, nullptr}};

const EnumChoice wraps[] = {
    {GL_REPEAT, ""}, {GL_MIRRORED_REPEAT, ""}, {GL_CLAMP_TO_BORDER, ""}, {GL_CLAMP_TO_EDGE, ""},
    {0, nullptr},
};

// The cast is unchecked: the slot must hold an enum property, as the header's type lists arrange.
std::uint32_t valueOf(StaticProperty* property) {
    return std::uint32_t(static_cast<EnumProp&>(*property).value());
}

bool flagOf(StaticProperty* property) {
    return static_cast<BoolPropBase&>(*property).value();
}

// Reads the properties in the order of the list, which is therefore the byte order of the old
// records and must not change. The reader is checked after each one, so a failed read is noticed
// before the next property is touched.
void readEach(DemoReader& reader, std::initializer_list<StaticProperty*> layout) {
    for (StaticProperty* property : layout) {
        property->read(reader);
        reader.check();
    }
}

} // namespace

ColorMap1dNode::ColorMap1dNode() {
    using Slots = ColorMap1dNodeSlots;
    typedStaticProp<Slots::format>()->init("", formats, GL_SRGB);
    typedStaticProp<Slots::filter>()->init("", filters, GL_LINEAR);
    typedStaticProp<Slots::wrap>()->init("", wraps, GL_REPEAT);
    typedStaticProp<Slots::linearInput>()->init("", true);
    typedStaticProp<Slots::linearOutput>()->init("", false);
    samples().init("", 1, 4096, 64);
}

// Only version 0 gets past the first test. Its records lack the two linear flags, which stay as
// they are: on a new node true for the input and false for the output.
void ColorMap1dNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= formatVersion()) {
        ColorMap1dNodeBase::readProps(reader, version);
        return;
    }
    using Slots = ColorMap1dNodeSlots;
    readEach(reader, {staticProp(Slots::format), staticProp(Slots::filter), staticProp(Slots::wrap),
                      &samples()});
}

ColorMapSettings ColorMap1dNode::settings() {
    using Slots = ColorMap1dNodeSlots;
    ColorMapSettings settings;
    settings.target = GL_TEXTURE_1D;
    settings.size = samples().value();
    settings.format = valueOf(staticProp(Slots::format));
    settings.filter = valueOf(staticProp(Slots::filter));
    settings.wrap[0] = valueOf(staticProp(Slots::wrap));
    // A 1D texture is addressed by S alone; the other two only need a valid value.
    settings.wrap[1] = settings.wrap[2] = GL_REPEAT;
    settings.linearInput = flagOf(staticProp(Slots::linearInput));
    settings.linearOutput = flagOf(staticProp(Slots::linearOutput));
    return settings;
}

ColorMap3dNode::ColorMap3dNode() {
    using Slots = ColorMap3dNodeSlots;
    typedStaticProp<Slots::format>()->init("", formats, GL_SRGB);
    typedStaticProp<Slots::filter>()->init("", filters, GL_LINEAR);
    typedStaticProp<Slots::wrapS>()->init("", wraps, GL_REPEAT);
    typedStaticProp<Slots::wrapT>()->init("", wraps, GL_REPEAT);
    typedStaticProp<Slots::wrapR>()->init("", wraps, GL_REPEAT);
    typedStaticProp<Slots::linearInput>()->init("", false);
    typedStaticProp<Slots::linearOutput>()->init("", false);
    // The cost grows with the cube of the side: 32 gives 32,768 samples, 256 gives 16,777,216.
    size().init("", 1, 256, 32);
}

void ColorMap3dNode::readProps(DemoReader& reader, std::uint16_t version) {
    using Slots = ColorMap3dNodeSlots;
    if (version >= formatVersion()) {
        ColorMap3dNodeBase::readProps(reader, version);
    } else if (version == 1) {
        readEach(reader,
                 {staticProp(Slots::format), staticProp(Slots::filter), staticProp(Slots::wrapS),
                  staticProp(Slots::wrapT), staticProp(Slots::wrapR), &size()});
    } else {
        // The filter and the wraps are not in the record either and keep their values.
        readEach(reader, {staticProp(Slots::format), &size()});
    }
}

ColorMapSettings ColorMap3dNode::settings() {
    using Slots = ColorMap3dNodeSlots;
    ColorMapSettings settings;
    settings.target = GL_TEXTURE_3D;
    settings.size = size().value();
    settings.format = valueOf(staticProp(Slots::format));
    settings.filter = valueOf(staticProp(Slots::filter));
    // Relies on wrapS, wrapT and wrapR standing next to each other in the slot enum.
    for (std::uint32_t axis = 0; axis < 3; ++axis)
        settings.wrap[axis] = valueOf(staticProp(Slots::wrapS + axis));
    settings.linearInput = flagOf(staticProp(Slots::linearInput));
    settings.linearOutput = flagOf(staticProp(Slots::linearOutput));
    return settings;
}

void registerColorMap1dNode(NodeRegistry& registry) {
    registerNodeClass<ColorMap1dNode>(registry);
}

void registerColorMap3dNode(NodeRegistry& registry) {
    registerNodeClass<ColorMap3dNode>(registry);
}

} // namespace Kyed::Effect
