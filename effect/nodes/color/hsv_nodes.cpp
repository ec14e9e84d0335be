#include "effect/nodes/color/hsv_nodes.h"

#include "base/colour_space.h"
#include "base/demo_reader.h"
#include "effect/nodes/color/working_color.h"

namespace Kyed::Effect {

namespace {

// The version from which the hue is stored as a fraction of a turn.
constexpr std::uint16_t hueAsTurnVersion = 1;

// Reads the hue, saturation and value of a version-0 record, whose hue is in degrees: a float
// record (value, minimum, maximum) whose value is clamped into [0, 360], then taken as a turn.
void readDegreesHsv(DemoReader& reader, BoundedFloatPropBase& hue, BoundedFloatPropBase& saturation,
                    BoundedFloatPropBase& value) {
    BoundedFloatProp degrees;
    degrees.init("", 0.0f, 360.0f);
    degrees.read(reader);
    reader.check();
    hue.setValue(degrees.value() / 360.0f);
    saturation.read(reader);
    reader.check();
    value.read(reader);
    reader.check();
}

} // namespace

std::uint16_t HsvNode::formatVersion() const {
    return hueAsTurnVersion;
}

void HsvNode::readProps(DemoReader& reader, std::uint16_t version) {
    using Slots = HsvNodeSlots;
    if (version >= hueAsTurnVersion)
        HsvNodeBase::readProps(reader, version);
    else
        readDegreesHsv(reader, channel<Slots::hue>(), channel<Slots::saturation>(),
                       channel<Slots::value>());
}

Kyen::Rgba HsvNode::color() {
    using Slots = HsvNodeSlots;
    return toWorkingColor(hsvToRgb(channel<Slots::hue>().value(),
                                   channel<Slots::saturation>().value(),
                                   channel<Slots::value>().value()));
}

std::uint16_t HsvaNode::formatVersion() const {
    return hueAsTurnVersion;
}

void HsvaNode::readProps(DemoReader& reader, std::uint16_t version) {
    using Slots = HsvaNodeSlots;
    if (version >= hueAsTurnVersion) {
        HsvaNodeBase::readProps(reader, version);
    } else {
        // The alpha was not stored yet.
        readDegreesHsv(reader, channel<Slots::hue>(), channel<Slots::saturation>(),
                       channel<Slots::value>());
    }
}

Kyen::Rgba HsvaNode::color() {
    using Slots = HsvaNodeSlots;
    return toWorkingColor(
        hsvToRgb(channel<Slots::hue>().value(), channel<Slots::saturation>().value(),
                 channel<Slots::value>().value(), channel<Slots::alpha>().value()));
}

} // namespace Kyed::Effect
