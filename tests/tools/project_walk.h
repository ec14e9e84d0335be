#pragma once
// Test support for the shipped projects: every node of a project's effects, and the value of an
// animated property at a time.

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/sink.h"
#include "player/project/effect_group.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ShippedProjects {

using Kyed::Effect::Node;

inline void collect(Node* node, std::set<Node*>& seen, std::vector<Node*>& nodes) {
    if (node == nullptr || !seen.insert(node).second)
        return;
    nodes.push_back(node);
    for (std::uint32_t i = 0; i < node->inputCount(); ++i) {
        Kyed::Effect::Input* input = node->input(i);
        for (std::uint32_t j = 0; j < input->sinkCount(); ++j)
            collect(input->sink(j)->source(), seen, nodes);
    }
}

// Every node under the effects' roots, each once, links not followed.
inline std::vector<Node*> allNodes(const Kyed::Project& project) {
    std::set<Node*> seen;
    std::vector<Node*> nodes;
    for (const auto& effect : project.effects()) {
        for (const auto& root : effect->roots())
            collect(root->node(), seen, nodes);
    }
    return nodes;
}

inline Node* nodeNamed(const Kyed::Project& project, const std::string& name) {
    for (Node* node : allNodes(project)) {
        if (name == node->name())
            return node;
    }
    return nullptr;
}

// The node's property index, evaluated at t from the block's track; null when the track has no
// block covering t.
inline Kyed::Effect::DynamicProperty* evaluatedAt(const Kyed::MainTimeBlock& block, Node* node,
                                                  std::uint32_t index, std::uint64_t t) {
    Kyed::Effect::Track* track = block.findTrack(node, index);
    if (track == nullptr)
        return nullptr;
    auto found = track->blockAt(t);
    if (found == track->end() || (*found)->start() > t)
        return nullptr;
    Kyed::Effect::DynamicProperty* prop = node->dynamicProp(index);
    prop->evaluate(**found, t);
    return prop;
}

// The float value that the node's property index takes at t from the block's track; nothing when
// the track has no block covering t.
inline std::optional<float> animatedFloat(const Kyed::MainTimeBlock& block, Node* node,
                                          std::uint32_t index, std::uint64_t t) {
    Kyed::Effect::DynamicProperty* prop = evaluatedAt(block, node, index, t);
    if (auto* free = dynamic_cast<Kyed::Effect::FloatPropBase*>(prop))
        return free->value();
    if (auto* bounded = dynamic_cast<Kyed::Effect::BoundedFloatPropBase*>(prop))
        return bounded->value();
    return std::nullopt;
}

// The same for an integer, enumeration or bool property (a bool as 0 or 1).
inline std::optional<std::int32_t> animatedInt(const Kyed::MainTimeBlock& block, Node* node,
                                               std::uint32_t index, std::uint64_t t) {
    Kyed::Effect::DynamicProperty* prop = evaluatedAt(block, node, index, t);
    if (auto* integer = dynamic_cast<Kyed::Effect::IntPropBase*>(prop))
        return integer->value();
    if (auto* enumeration = dynamic_cast<Kyed::Effect::EnumProp*>(prop))
        return enumeration->value();
    if (auto* flag = dynamic_cast<Kyed::Effect::BoolPropBase*>(prop))
        return flag->value() ? 1 : 0;
    return std::nullopt;
}

} // namespace ShippedProjects
