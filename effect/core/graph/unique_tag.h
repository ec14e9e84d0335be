#pragma once
// A tag type that makes each declared property of a node class a class of its own: N is a number
// unique within the declaring source file, Tag a type of that file. Property classes templated on
// such a tag keep one shared descriptor (name, range, domain) per tag.

namespace Kyen {

template <int N, class Tag> struct Unique {};

} // namespace Kyen

namespace Kyed::Effect {

// The tag of a named slot: a node names the positions of its inputs and properties with
// enumerators, one enumeration per list, declared before the class,
//
//     struct SimpleProgressNodeSlots {
//         enum DynamicProps : std::uint32_t { halfSize, inset, ... };
//     };
//
// and tags each property with its own enumerator: FloatPropImpl<SlotTag<...Slots::inset>>. The
// same enumerators then address the objects (typedDynamicProp<...Slots::inset>()) and the
// properties of node records.
template <auto Slot> using SlotTag = Kyen::Unique<static_cast<int>(Slot), decltype(Slot)>;

} // namespace Kyed::Effect
