#pragma once
// The balance nodes change the colour balance of a colour without changing its lightness. They
// take the colour as CIE XYZ with alpha (a chain converts RGB first), scale it channel by channel
// by a gain and rebuild the result with the lightness of the unscaled colour, so that only hue,
// chroma and alpha follow the gain:
//   "colorfn.balance" has one gain;
//   "colorfn.balance.2", ".3" and ".4" blend two, three or four control gains, from dark to light,
//       by the Bernstein basis in the colour's own lightness L (L* / 100, unclamped).
// Every gain starts at (1, 1, 1, 1), with which a node returns its input's value. Their info text
// is the empty text.

#include "effect/core/properties/vector_property.h"
#include "effect/nodes/color/color_func_node.h"

#include <cstdint>
#include <utility>

namespace Kyed::Effect {

class NodeRegistry;

struct ColorBalanceNodeSlots {
    enum Inputs : std::uint32_t { input };
};

namespace Detail {

template <class Derived, class Indices> struct BalanceGainTypes;

template <class Derived, std::size_t... I>
struct BalanceGainTypes<Derived, std::index_sequence<I...>> {
    using Type = DynamicPropTypes<VectorPropImpl<Kyen::Unique<int(I), Derived>, 4>...>;
};

} // namespace Detail

// The gains of a node with Gains control vectors, dynamic properties 0 to Gains - 1.
template <class Derived, std::size_t Gains>
using BalanceGainTypes =
    typename Detail::BalanceGainTypes<Derived, std::make_index_sequence<Gains>>::Type;

// The lightness of an XYZ colour from its Y: the CIE L* function divided by 100, for a white of
// Y = 1.
float balanceLightness(float y);

// The colour c' (X, Y, Z, alpha) scaled by gain, with the lightness L of c' in place of the
// scaled colour's own.
Kyen::Rgba balanced(const Kyen::Rgba& c, float lightness, const ColorChannels& gain);

template <class Derived, std::size_t Gains>
class ColorBalanceNodeImpl
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>, BalanceGainTypes<Derived, Gains>> {
    static_assert(Gains >= 1 && Gains <= 4, "one to four control gains");

public:
    ColorBalanceNodeImpl() {
        configureColorFuncInput(this->template funcInput<ColorBalanceNodeSlots::input>(),
                                ColorFuncInputShape::single);
        initGains(std::make_index_sequence<Gains>{});
    }

    const char* infoText() const override { return ""; }

    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        const Kyen::Rgba value = this->template inputValue<ColorBalanceNodeSlots::input>(c);
        const float lightness = balanceLightness(value.g);
        return balanced(value, lightness, gainAt(lightness, std::make_index_sequence<Gains>{}));
    }

    // Control gain i.
    template <std::size_t I> VectorPropBase<4>& gain() const {
        return *this->template typedDynamicProp<I>();
    }

private:
    template <std::size_t... I> void initGains(std::index_sequence<I...>) {
        (gain<I>().init("", 1.0f), ...);
    }

    // The gains weighted by the Bernstein basis of degree Gains - 1 at L.
    template <std::size_t... I>
    ColorChannels gainAt(float lightness, std::index_sequence<I...>) const {
        const float weights[Gains] = {bernstein(I, lightness)...};
        ColorChannels sum{};
        for (std::size_t k = 0; k < 4; ++k)
            sum[k] = (... + (weights[I] * gain<I>().value()[k]));
        return sum;
    }

    // Basis polynomial i of degree Gains - 1 at t: (n choose i) t^i (1 - t)^(n - i).
    static float bernstein(std::size_t i, float t) {
        constexpr std::size_t degree = Gains - 1;
        constexpr float binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
        float weight = binomial[degree][i];
        for (std::size_t k = 0; k < i; ++k)
            weight *= t;
        for (std::size_t k = i; k < degree; ++k)
            weight *= 1.0f - t;
        return weight;
    }
};

class ColorBalanceNode : public ColorBalanceNodeImpl<ColorBalanceNode, 1> {
public:
    static constexpr const char* key = "colorfn.balance";
    static constexpr const char* labelText = "balance";
};

class ColorBalance2Node : public ColorBalanceNodeImpl<ColorBalance2Node, 2> {
public:
    static constexpr const char* key = "colorfn.balance.2";
    static constexpr const char* labelText = "balance.2";
};

class ColorBalance3Node : public ColorBalanceNodeImpl<ColorBalance3Node, 3> {
public:
    static constexpr const char* key = "colorfn.balance.3";
    static constexpr const char* labelText = "balance.3";
};

class ColorBalance4Node : public ColorBalanceNodeImpl<ColorBalance4Node, 4> {
public:
    static constexpr const char* key = "colorfn.balance.4";
    static constexpr const char* labelText = "balance.4";
};

// "colorfn.balance", ".2", ".3" and ".4" in this order, outside the category tree.
void registerColorBalanceNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
