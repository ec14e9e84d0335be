#pragma once
// Test support for the records of the light nodes: every property of a node moved off its default,
// to a value of its kind within its bounds, so that a record tells each property apart.

#include "effect/core/graph/node.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/vector_property.h"

#include <gtest/gtest.h>

namespace LightTest {

using namespace Kyed::Effect;

// Changes a property to a value other than its default, of its kind and within its bounds; seed
// tells properties of one kind apart.
inline void perturb(StaticProperty& property, float seed) {
    if (auto* flag = dynamic_cast<BoolPropBase*>(&property)) {
        flag->setValue(!flag->value());
    } else if (auto* count = dynamic_cast<BoundedIntPropBase*>(&property)) {
        count->setValue(count->maximum() == 3 ? 2 : 64);
    } else if (auto* choice = dynamic_cast<EnumProp*>(&property)) {
        // The domain's first choice other than the current one.
        for (const EnumChoice* c = choice->domain(); c->name != nullptr; ++c) {
            if (c->value != choice->value()) {
                choice->setValue(c->value);
                break;
            }
        }
    } else if (auto* whole = dynamic_cast<IntPropBase*>(&property)) {
        whole->setValue(int(seed) + 3);
    } else if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(&property)) {
        bounded->setValue(bounded->maximum() < 1 ? 0.5f - seed / 100 : 1.5f + seed);
    } else if (auto* real = dynamic_cast<FloatPropBase*>(&property)) {
        real->setValue(-0.5f - seed);
    } else if (auto* vector = dynamic_cast<VectorPropBase<3>*>(&property)) {
        vector->setValue({seed, 2, -3});
    } else if (auto* colour = dynamic_cast<AbstractColorProp*>(&property)) {
        colour->setRgb({0.25f, 0.5f, seed / 16});
    } else {
        FAIL() << "a property of no known kind";
    }
}

inline void perturbAll(Node& node) {
    for (std::uint32_t i = 0; i < node.staticPropCount(); ++i)
        perturb(*node.staticProp(i), float(i));
    for (std::uint32_t i = 0; i < node.dynamicPropCount(); ++i)
        perturb(*node.dynamicProp(i), float(i + 1));
}

} // namespace LightTest
