/*
 * Helpers for the lamp nodes that do not depend on their template parameters: they turn a lamp's
 * type, rotation and cone angle into light values, and map the colour and block indices of old
 * records to the current properties.
 */
#include "effect/kym/nodes/kym_lamp_node.h"

#include "base/demo_reader.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/properties/read_each_prop.h"

#include <cmath>

namespace Kyed::Effect::Kym {

LampLight lampLight(std::int32_t lampType) {
    using Desc = ShaderBank::LightDesc;
    switch (lampType) {
    case Lamp::Sun:
    case Lamp::Hemi:
        return {Desc::Directional, 0};
    case Lamp::Spot:
        return {Desc::Spot, 2};
    default:
        return {Desc::Point, 1};
    }
}

Vector3 lampAxis(const ObjectRef& lamp) {
    const Matrix4 r = eulerRotationMatrix(lamp.rotation());
    // Elements 8 to 10 are the third column of the column-major matrix, which is R times (0, 0,
    // 1).
    return {r[8], r[9], r[10]};
}

float spotCosCutoff(float degrees) {
    // 60 degrees gives 0.5; at 90 rounding can put the cosine just below 0, hence the clamp.
    return std::fmax(0.0f, std::cos(degrees * degreesToRadians));
}

void readLegacyLampColor(DemoReader& reader, AbstractColorProp& color) {
    BoundedFloatProp red, green, blue;
    for (BoundedFloatProp* component : {&red, &green, &blue})
        component->init("", 0, 1);
    readEachProp(reader, {&red, &green, &blue});
    color.setColorModel(0);
    color.setRgb({red.value(), green.value(), blue.value()});
}

bool dropLegacyColorBlock(std::uint32_t storedIndex, std::unique_ptr<TimeBlock>& block) {
    if (storedIndex < 1 || storedIndex > 3)
        return false;
    BoundedFloatProp component;
    component.init("", 0, 1);
    block = component.newBlock(0, 1);
    return true;
}

std::uint32_t legacyLampPropIndex(std::uint32_t storedIndex) {
    // Stored index 4 becomes 2, the energy. Indices 1 to 3 must be filtered out by
    // dropLegacyColorBlock first, as 1 - 2 would wrap.
    return storedIndex == 0 ? 0 : storedIndex - 2;
}

} // namespace Kyed::Effect::Kym
