#pragma once
// NodeImpl: the generic implementation through which a concrete node class declares its Source
// type, its inputs and its properties:
//
//   struct OrthoNodeSlots {
//       enum Inputs : std::uint32_t { matrixInput };
//       enum DynamicProps : std::uint32_t { width };
//   };
//
//   class OrthoNode
//       : public NodeImpl<MatrixSource, InputTypes<SinkImpl<StreamType_matrix, MatrixSource>>,
//                         Detail::EmptyTypes<void>,
//                         DynamicPropTypes<FloatPropImpl<SlotTag<OrthoNodeSlots::width>>>>
//
// InputTypes lists the sink class of each input, StaticPropTypes and DynamicPropTypes the
// property classes, each in index order; a list the node does not need is
// Detail::EmptyTypes<void>. The ...TypesI forms name the same lists (the position of each entry
// is its index). The node names those positions in its own header, one enumeration per list
// (unique_tag.h), so that neither the node nor its users write bare indices. NodeImpl owns one
// object per entry and the instance name, answers the counts (the lengths of the lists) and the
// index operations (no range check; null for an empty list), and gives typed access to its
// objects (typedInput<OrthoNodeSlots::matrixInput>()) for the concrete class's constructor,
// which names the inputs, sets their bounds and initial sinks, and initialises the properties.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/static_property.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Kyed::Effect {

// A list holds at most this many entries.
constexpr std::size_t maxNodeListEntries = 20;

template <class... Sinks> struct InputTypes {};
template <class... Props> struct StaticPropTypes {};
template <class... Props> struct DynamicPropTypes {};

template <class... Sinks> using InputTypesI = InputTypes<Sinks...>;
template <class... Props> using StaticPropTypesI = StaticPropTypes<Props...>;
template <class... Props> using DynamicPropTypesI = DynamicPropTypes<Props...>;

namespace Detail {

template <class> struct EmptyTypes {};

// What a list holds: the objects' common base and the object class of each entry.
template <class List> struct ListTraits;

template <class V> struct ListTraits<EmptyTypes<V>> {
    using Base = void;
    using Objects = std::tuple<>;
};

template <class... Sinks> struct ListTraits<InputTypes<Sinks...>> {
    using Base = Input;
    using Objects = std::tuple<InputImpl<Sinks>...>;
};

template <class... Props> struct ListTraits<StaticPropTypes<Props...>> {
    using Base = StaticProperty;
    using Objects = std::tuple<Props...>;
};

template <class... Props> struct ListTraits<DynamicPropTypes<Props...>> {
    using Base = DynamicProperty;
    using Objects = std::tuple<Props...>;
};

// N owned objects, one per entry of List, in list order.
template <class List, std::size_t N> class NodeStorageImpl {
    using Traits = ListTraits<List>;
    using Base = typename Traits::Base;
    using Objects = typename Traits::Objects;

public:
    static_assert(N <= maxNodeListEntries, "a node list holds at most 20 entries");

    template <std::size_t I> using ObjectAt = std::tuple_element_t<I, Objects>;

    NodeStorageImpl() { create(std::make_index_sequence<N>{}); }

    Base* at(std::uint32_t i) const { return items_[i].get(); }

    template <std::size_t I> ObjectAt<I>* get() const {
        return static_cast<ObjectAt<I>*>(items_[I].get());
    }

private:
    template <std::size_t... I> void create(std::index_sequence<I...>) {
        static_assert((std::is_base_of_v<Base, ObjectAt<I>> && ...),
                      "a list entry must be of the list's kind");
        ((items_[I] = std::make_unique<ObjectAt<I>>()), ...);
    }

    std::array<std::unique_ptr<Base>, N> items_;
};

template <class List> class NodeStorageImpl<List, 0> {};

} // namespace Detail

template <class List>
class NodeStorage : public Detail::NodeStorageImpl<
                        List, std::tuple_size_v<typename Detail::ListTraits<List>::Objects>> {
public:
    static constexpr std::uint32_t count =
        std::tuple_size_v<typename Detail::ListTraits<List>::Objects>;
};

namespace Detail {

template <class List, class Kind> struct IsListOf : std::false_type {};
template <class V, class Kind> struct IsListOf<EmptyTypes<V>, Kind> : std::true_type {};
template <class... T> struct IsListOf<InputTypes<T...>, InputTypes<>> : std::true_type {};
template <class... T> struct IsListOf<StaticPropTypes<T...>, StaticPropTypes<>> : std::true_type {};
template <class... T>
struct IsListOf<DynamicPropTypes<T...>, DynamicPropTypes<>> : std::true_type {};

} // namespace Detail

template <class SourceType, class Inputs, class StaticProps, class DynamicProps>
class NodeImpl : public SourceType {
    static_assert(std::is_base_of_v<Node, SourceType>, "the Source type must be a node");
    static_assert(Detail::IsListOf<Inputs, InputTypes<>>::value,
                  "the second argument lists inputs (InputTypes)");
    static_assert(Detail::IsListOf<StaticProps, StaticPropTypes<>>::value,
                  "the third argument lists static properties (StaticPropTypes)");
    static_assert(Detail::IsListOf<DynamicProps, DynamicPropTypes<>>::value,
                  "the fourth argument lists dynamic properties (DynamicPropTypes)");

    using InputStorage = NodeStorage<Inputs>;
    using StaticStorage = NodeStorage<StaticProps>;
    using DynamicStorage = NodeStorage<DynamicProps>;

public:
    NodeImpl() = default;

    // The stored name, else the label.
    const char* name() const override { return name_ ? name_.get() : this->label(); }

    // Null and empty text are ignored; otherwise a copy replaces the old name.
    void setName(const char* name) override {
        if (name == nullptr || *name == '\0')
            return;
        const std::size_t size = std::strlen(name) + 1;
        auto copy = std::make_unique<char[]>(size);
        std::memcpy(copy.get(), name, size);
        name_ = std::move(copy);
    }

    std::uint32_t inputCount() const override { return InputStorage::count; }
    std::uint32_t staticPropCount() const override { return StaticStorage::count; }
    std::uint32_t dynamicPropCount() const override { return DynamicStorage::count; }

    Input* input(std::uint32_t i) override {
        if constexpr (InputStorage::count == 0) {
            return nullptr;
        } else {
            return inputs_.at(i);
        }
    }

    StaticProperty* staticProp(std::uint32_t i) override {
        if constexpr (StaticStorage::count == 0) {
            return nullptr;
        } else {
            return staticProps_.at(i);
        }
    }

    DynamicProperty* dynamicProp(std::uint32_t i) override {
        if constexpr (DynamicStorage::count == 0) {
            return nullptr;
        } else {
            return dynamicProps_.at(i);
        }
    }

protected:
    // Input I as InputImpl over its sink class.
    template <std::size_t I> auto* typedInput() const { return inputs_.template get<I>(); }
    // Property I as its own class.
    template <std::size_t I> auto* typedStaticProp() const {
        return staticProps_.template get<I>();
    }
    template <std::size_t I> auto* typedDynamicProp() const {
        return dynamicProps_.template get<I>();
    }

private:
    InputStorage inputs_;
    StaticStorage staticProps_;
    DynamicStorage dynamicProps_;
    std::unique_ptr<char[]> name_; // null while the node has no name of its own
};

} // namespace Kyed::Effect
