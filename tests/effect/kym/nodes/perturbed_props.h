#pragma once
// Test support for the model nodes' record tests: every property of a node set to a value other
// than its default, of its kind.

#include "effect/core/graph/node.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/properties/string_property.h"

#include <gtest/gtest.h>

#include <string>

namespace KyTest {

// Changes a property to a value of its kind that no model node has as its default; seed varies
// the value between properties.
inline void perturb(Kyed::Effect::StaticProperty& property, float seed) {
    using namespace Kyed::Effect;
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property))
        flag->setValue(!flag->value());
    else if (auto* choice = dynamic_cast<EnumProp*>(&property))
        choice->setValue(1);
    else if (auto* number = dynamic_cast<IntPropBase*>(&property))
        number->setValue(-3 - int(seed));
    else if (auto* real = dynamic_cast<FloatPropBase*>(&property))
        real->setValue(-0.25f - seed);
    else if (auto* text = dynamic_cast<StringProp*>(&property))
        text->setValue("arm" + std::to_string(int(seed)));
    else if (auto* path = dynamic_cast<FileProp*>(&property))
        path->setPath("models/creature" + std::to_string(int(seed)) + ".kym");
    else if (auto* mask = dynamic_cast<LayersProp*>(&property))
        mask->setMask(0x5 + std::uint32_t(seed));
    else if (auto* map = dynamic_cast<Kym::MaterialMapPropBase*>(&property))
        map->set("skin", -1);
    else
        FAIL() << "a property of no known kind";
}

inline void perturbAll(Kyed::Effect::Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i), float(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        perturb(*node.dynamicProp(i), float(i + 1));
}

} // namespace KyTest
