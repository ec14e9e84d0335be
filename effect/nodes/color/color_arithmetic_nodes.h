#pragma once
// The arithmetic colour functions, channel by channel:
//   ".in" nodes ("colorfn.add.in", "colorfn.mul.in") combine the values of all their sinks for the
//       same colour, each sink given that colour (not the running result); without a sink they
//       pass the colour through;
//   ".4" nodes ("colorfn.add.4", "colorfn.mul.4") combine their input's value with a 4-vector;
//   ".1" nodes ("colorfn.add.1", "colorfn.mul.1", "colorfn.pow", "colorfn.expose") combine the
//       channels whose switch is on with one float and pass the others through.
// A new node of the ".4" and ".1" kinds passes its input through (its operand is the operation's
// identity), except the exposure node, whose factor starts at -1.

#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/color/color_func_node.h"

#include <cmath>
#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

namespace ColorOp {

struct Add {
    static constexpr float identity = 0;
    static constexpr float initial = identity;
    static float apply(float a, float b) { return a + b; }
};

struct Multiply {
    static constexpr float identity = 1;
    static constexpr float initial = identity;
    static float apply(float a, float b) { return a * b; }
};

// The single-precision power function.
struct Power {
    static constexpr float initial = 1;
    static float apply(float a, float b) { return std::pow(a, b); }
};

// The exposure curve 1 - e^(a k), with the product taken as channel times factor, in single
// precision: with k = -1, 0 stays 0, 1 becomes 0.632 and large values approach 1.
struct Expose {
    static constexpr float initial = -1;
    static float apply(float a, float k) { return 1.0f - std::exp(a * k); }
};

} // namespace ColorOp

struct ColorCombineNodeSlots {
    enum Inputs : std::uint32_t { sources };
};

struct ColorVectorOpNodeSlots {
    enum Inputs : std::uint32_t { input };
    enum DynamicProps : std::uint32_t { operand };
};

struct ColorScalarOpNodeSlots {
    enum Inputs : std::uint32_t { input };
    enum DynamicProps : std::uint32_t { operand, red, green, blue, alpha };
};

// The ".in" shape: a list input and no properties.
template <class Derived, class Op>
class ColorCombineNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>, Detail::EmptyTypes<void>> {
public:
    ColorCombineNode() {
        configureColorFuncInput(this->template funcInput<ColorCombineNodeSlots::sources>(),
                                ColorFuncInputShape::list);
    }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        const ColorFuncInput& input = this->template funcInput<ColorCombineNodeSlots::sources>();
        const std::uint32_t count = input.sinkCount();
        if (count == 0)
            return c;
        ColorChannels result;
        result.fill(Op::identity);
        for (std::uint32_t i = 0; i < count; ++i) {
            const ColorChannels value = channelsOf(sinkValue(input.typedSink(i), c));
            for (std::size_t k = 0; k < 4; ++k)
                result[k] = Op::apply(result[k], value[k]);
        }
        return rgbaOf(result);
    }
};

// The ".4" shape: a single input and an unbounded 4-vector.
template <class Derived, class Op>
class ColorVectorOpNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>,
                           DynamicPropTypes<VectorPropImpl<Kyen::Unique<0, Derived>, 4>>> {
public:
    using Slots = ColorVectorOpNodeSlots;

    ColorVectorOpNode() {
        configureColorFuncInput(this->template funcInput<Slots::input>(),
                                ColorFuncInputShape::single);
        operand().init("", Op::identity);
    }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        ColorChannels value = channelsOf(this->template inputValue<Slots::input>(c));
        const ColorChannels& vector = operand().value();
        for (std::size_t k = 0; k < 4; ++k)
            value[k] = Op::apply(value[k], vector[k]);
        return rgbaOf(value);
    }

    VectorPropBase<4>& operand() const {
        return *this->template typedDynamicProp<Slots::operand>();
    }
};

// The ".1" shape: a single input, an unbounded float and the four channel switches.
template <class Derived, class Op>
class ColorScalarOpNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>,
                           SwitchedPropTypes<Derived, FloatPropImpl<Kyen::Unique<0, Derived>>>> {
public:
    using Slots = ColorScalarOpNodeSlots;

    ColorScalarOpNode() {
        configureColorFuncInput(this->template funcInput<Slots::input>(),
                                ColorFuncInputShape::single);
        operand().init("", Op::initial);
        this->template initSwitches<Slots::red>();
    }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        ColorChannels value = channelsOf(this->template inputValue<Slots::input>(c));
        const float x = operand().value();
        const std::array<bool, 4> on = this->template switches<Slots::red>();
        for (std::size_t k = 0; k < 4; ++k) {
            if (on[k])
                value[k] = Op::apply(value[k], x);
        }
        return rgbaOf(value);
    }

    FloatPropBase& operand() const { return *this->template typedDynamicProp<Slots::operand>(); }
};

class ColorAddInputNode : public ColorCombineNode<ColorAddInputNode, ColorOp::Add> {
public:
    static constexpr const char* key = "colorfn.add.in";
    static constexpr const char* labelText = "add";
};

class ColorAddMultiNode : public ColorVectorOpNode<ColorAddMultiNode, ColorOp::Add> {
public:
    static constexpr const char* key = "colorfn.add.4";
    static constexpr const char* labelText = "add.4";
};

class ColorAddSingleNode : public ColorScalarOpNode<ColorAddSingleNode, ColorOp::Add> {
public:
    static constexpr const char* key = "colorfn.add.1";
    static constexpr const char* labelText = "add.1";
};

class ColorMultiplyInputNode : public ColorCombineNode<ColorMultiplyInputNode, ColorOp::Multiply> {
public:
    static constexpr const char* key = "colorfn.mul.in";
    static constexpr const char* labelText = "mul";
};

class ColorMultiplyMultiNode : public ColorVectorOpNode<ColorMultiplyMultiNode, ColorOp::Multiply> {
public:
    static constexpr const char* key = "colorfn.mul.4";
    static constexpr const char* labelText = "mul.4";
};

class ColorMultiplySingleNode
    : public ColorScalarOpNode<ColorMultiplySingleNode, ColorOp::Multiply> {
public:
    static constexpr const char* key = "colorfn.mul.1";
    static constexpr const char* labelText = "mul.1";
};

// powf on the switched channels: a negative channel to a fractional exponent is NaN, 0 to a
// negative exponent infinity, anything to the exponent 0 is 1.
class ColorPowerNode : public ColorScalarOpNode<ColorPowerNode, ColorOp::Power> {
public:
    static constexpr const char* key = "colorfn.pow";
    static constexpr const char* labelText = "pow";
};

// 1 - exp (channel times factor) on the switched channels, unclamped: positive factors and
// negative channels leave [0, 1].
class ColorExposeNode : public ColorScalarOpNode<ColorExposeNode, ColorOp::Expose> {
public:
    static constexpr const char* key = "colorfn.expose";
    static constexpr const char* labelText = "expose";
};

// Each registers its one key, outside the category tree.
void registerColorAddInputNode(NodeRegistry& registry);
void registerColorAddMultiNode(NodeRegistry& registry);
void registerColorAddSingleNode(NodeRegistry& registry);
void registerColorMultiplyInputNode(NodeRegistry& registry);
void registerColorMultiplyMultiNode(NodeRegistry& registry);
void registerColorMultiplySingleNode(NodeRegistry& registry);
void registerColorPowerNode(NodeRegistry& registry);
void registerColorExposeNode(NodeRegistry& registry);

} // namespace Kyed::Effect
