#pragma once
// Registration of node classes under the keys they state. A node class names its key once,
//
//     static constexpr const char* key = "family.kind";
//
// which its typeKey returns (or its label, where label and key are the same text); when files of
// older versions name the class otherwise, it also names those older keys:
//
//     static constexpr const char* olderKeys[] = {"family-kind", "kind"};
//
// Keys that only create nodes of the class, registered after the current keys of their family
// rather than with the class (nodes save themselves under key), are its read-only keys:
//
//     static constexpr const char* readOnlyKeys[] = {"family.kind.3"};
//
// and when it can only be made with certain features of the OpenGL context, their requirement:
//
//     using Requirement = Support::GlVersion<2, 1, 0>;
//
// A class's creator is then a Support::Factory over that requirement, else a plain Kyen::Factory.
// A family's registration function lists its classes:
//
//     registerNodeClasses<KindNode, OtherKindNode>(registry); // each: key, then older keys
//     registerNodeClass<ThirdKindNode>(registry, creator);    // the same with another creator
//
// Families that register all their older keys before or after all their current ones use
// registerOlderNodeKeys and registerNodeKeys over the class lists instead, or, older keys first,
// registerOlderKeysFirst; registerReadOnlyNodeKeys registers read-only keys where they stand, and
// listInEmptyCategory lists classes in the empty category.

#include "effect/core/graph/node.h"
#include "effect/core/graph/node_factory.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/support_factory.h"

#include <type_traits>

namespace Kyed::Effect {

namespace Detail {

template <class T, class = void> struct HasOlderKeys : std::false_type {};
template <class T> struct HasOlderKeys<T, std::void_t<decltype(T::olderKeys)>> : std::true_type {};

template <class T, class = void> struct DefaultCreator { using Type = Kyen::Factory<T>; };
template <class T> struct DefaultCreator<T, std::void_t<typename T::Requirement>> {
    using Type = Support::Factory<T, typename T::Requirement>;
};

template <class Keys, class Creator>
void registerKeys(NodeRegistry& registry, const Keys& keys, const Creator& creator) {
    for (const char* key : keys)
        registry.registerNode(key, creator);
}

template <class T, class Creator>
void registerOlderKeys(NodeRegistry& registry, const Creator& creator) {
    if constexpr (HasOlderKeys<T>::value)
        registerKeys(registry, T::olderKeys, creator);
}

} // namespace Detail

// The creator a class is registered with unless another is given.
template <class T> using DefaultNodeCreator = typename Detail::DefaultCreator<T>::Type;

// T under its key, then under each of its older keys, all with creator.
template <class T, class Creator = DefaultNodeCreator<T>>
void registerNodeClass(NodeRegistry& registry, const Creator& creator = Creator()) {
    static_assert(std::is_base_of_v<Node, T>, "a node class derives from Node");
    registry.registerNode(T::key, creator);
    Detail::registerOlderKeys<T>(registry, creator);
}

// registerNodeClass of each class in list order, with its default creator.
template <class... T> void registerNodeClasses(NodeRegistry& registry) {
    (registerNodeClass<T>(registry), ...);
}

// Each class under its key alone, in list order, with its default creator.
template <class... T> void registerNodeKeys(NodeRegistry& registry) {
    static_assert((std::is_base_of_v<Node, T> && ...), "a node class derives from Node");
    (registry.registerNode(T::key, DefaultNodeCreator<T>()), ...);
}

// Each class under its older keys alone, in list order, with its default creator.
template <class... T> void registerOlderNodeKeys(NodeRegistry& registry) {
    static_assert((Detail::HasOlderKeys<T>::value && ...), "every class listed has older keys");
    (Detail::registerOlderKeys<T>(registry, DefaultNodeCreator<T>()), ...);
}

// Each class under its read-only keys alone, in list order, with its default creator.
template <class... T> void registerReadOnlyNodeKeys(NodeRegistry& registry) {
    static_assert((std::is_base_of_v<Node, T> && ...), "a node class derives from Node");
    (Detail::registerKeys(registry, T::readOnlyKeys, DefaultNodeCreator<T>()), ...);
}

// Each class's key listed in the empty category, in list order: the classes a family lists in no
// named category.
template <class... T> void listInEmptyCategory(NodeRegistry& registry) {
    static_assert((std::is_base_of_v<Node, T> && ...), "a node class derives from Node");
    (registry.addToCategory("", T::key), ...);
}

// Each class under its older keys, then each under its key, in list order.
template <class... T> void registerOlderKeysFirst(NodeRegistry& registry) {
    registerOlderNodeKeys<T...>(registry);
    registerNodeKeys<T...>(registry);
}

} // namespace Kyed::Effect
