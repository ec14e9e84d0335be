#pragma once
// Test support for the records of the light nodes: every property of a node moved off its default,
// to a value of its kind within its bounds, so that a record tells each property apart; and the
// animation blocks of an older record reaching the properties they were stored for.

#include "effect/core/blocks/time_block.h"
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

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// Of the blocks of an older record, how many their stored index, taken as a current index, would
// give to another property than the one they were stored for, and how many of those to a property
// of another kind, which refuses the block (its data would be read as that kind's).
struct UnmappedBlocks {
    int elsewhere = 0;
    int otherKind = 0;
};

// The blocks of a record of the given version, stored for the dynamic properties whose current
// indices storedFor lists in stored order: each reaches the property it was stored for, with a
// block that property takes, and, when beyondRefused, a block stored beyond them is refused as
// damage.
inline UnmappedBlocks
expectBlocksReachTheirProperties(Node& node, std::uint16_t version,
                                 const std::vector<std::uint32_t>& storedFor,
                                 bool beyondRefused = true) {
    UnmappedBlocks unmapped;
    for (std::uint32_t stored = 0; stored < storedFor.size(); ++stored) {
        SCOPED_TRACE("stored index " + std::to_string(stored));
        const std::uint32_t current = storedFor[stored];
        std::unique_ptr<TimeBlock> block;
        EXPECT_EQ(node.createBlock(stored, version, block), std::int32_t(current));
        if (block == nullptr) {
            ADD_FAILURE() << "no block";
            continue;
        }
        EXPECT_TRUE(node.dynamicProp(current)->acceptsBlock(block.get()));
        if (current != stored) {
            ++unmapped.elsewhere;
            if (stored >= node.dynamicPropCount() ||
                !node.dynamicProp(stored)->acceptsBlock(block.get()))
                ++unmapped.otherKind;
        }
    }
    if (beyondRefused) {
        std::unique_ptr<TimeBlock> beyond;
        EXPECT_THROW(node.createBlock(std::uint32_t(storedFor.size()), version, beyond),
                     std::runtime_error);
    }
    return unmapped;
}

} // namespace LightTest
