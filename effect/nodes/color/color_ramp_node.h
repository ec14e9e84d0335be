#pragma once
// What the curve and gradient nodes share: a run-time number of point properties (2 to 9 from the
// node menu, none for the plain key), made evenly spaced and stored as the record's class data,
// a list of the points sorted by their place, an interpolation mode, and the evaluation of the
// points at a place.
//
// Class data: the point count as one u8 (text: a decimal line, read back keeping the low 8 bits
// of a 16-bit number; binary: one size-tagged byte). Reading it makes that many new points
// before the properties are read; a count below 2 makes none.
//
// The sorted list is kept valid whenever the points exist (from construction, after a record is
// read, on activation), so a consumer that samples the node while its own resources are made,
// before the node's, sees the real curve. It is sorted again when the properties have changed
// (animated points may pass each other); nodes without points pass their colour through.

#include "effect/core/graph/node_factory.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/static_property.h"
#include "effect/nodes/color/color_func_node.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kyed {
class DemoReader;
class DemoWriter;
} // namespace Kyed

namespace Kyed::Effect {

// How a ramp passes from point to point; any other value leaves colours unchanged.
enum RampMode : std::int32_t { rampStep = 0, rampLinear = 1, rampSmooth = 2 };

// The modes 0, 1 and 2, each with the empty name.
extern const EnumChoice rampModes[];

inline bool isRampMode(std::int32_t mode) {
    return mode == rampStep || mode == rampLinear || mode == rampSmooth;
}

// Place i of count evenly spaced points: i times 1/(count - 1) in single precision, in [0, 1].
float evenPlace(std::size_t i, std::size_t count);

inline float mixRamp(float a, float b, float t) {
    return (b - a) * t + a;
}

inline ColorChannels mixRamp(const ColorChannels& a, const ColorChannels& b, float t) {
    ColorChannels out;
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = mixRamp(a[k], b[k], t);
    return out;
}

// The value of the sorted, non-empty points at x in a mode of RampMode: the first point whose
// place is above x and the one before it bracket x; below the first point and from the last one
// on, the end's value holds. Step takes the lower point's value; linear and smooth interpolate
// by u, the share of the bracket below x, or by the smoothstep (3 - 2u) u^2 of it.
template <class Entry, class Place, class Value>
auto rampValue(const std::vector<Entry>& sorted, std::int32_t mode, float x, Place place,
               Value value) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), x,
                                        [&](float v, const Entry& e) { return v < place(e); });
    if (above == sorted.begin())
        return value(sorted.front());
    const Entry& a = *(above - 1);
    if (mode == rampStep || above == sorted.end())
        return value(a);
    const Entry& b = *above;
    const float u = (x - place(a)) / (place(b) - place(a));
    const float t = mode == rampLinear ? u : (-2.0f * u + 3.0f) * u * u;
    return mixRamp(value(a), value(b), t);
}

struct ColorRampNodeSlots {
    enum Inputs : std::uint32_t { input };
    enum StaticProps : std::uint32_t { mode };
};

// A ramp node Derived with one single input, the mode as its static property and the dynamic
// properties DynamicProps before its points. Derived gives
//     void makePoints(std::size_t count);  // the new points, appended to sorted_ in their order
//     void dropPoints();                   // destroys every point
//     std::size_t pointCount() const;
//     static float place(const Entry& e);  // where an entry lies on the ramp
template <class Derived, class DynamicProps, class Entry>
class ColorRampNode
    : public ColorFuncNode<Derived, InputTypes<ColorFuncSink>, DynamicProps,
                           StaticPropTypes<EnumPropImpl<Kyen::Unique<0, Derived>>>> {
public:
    void writeData(DemoWriter& writer) override;
    void readData(DemoReader& reader, std::uint16_t version) override;
    void readProps(DemoReader& reader, std::uint16_t version) override {
        Node::readProps(reader, version);
        sortPoints();
    }
    void createResources() override { sortPoints(); }
    // The sorted list holds no GL object: it stays, for the next activation's consumers.
    void releaseResources() override {}

    EnumProp& mode() const { return *this->template typedStaticProp<ColorRampNodeSlots::mode>(); }

protected:
    explicit ColorRampNode(std::int32_t initialMode) {
        configureColorFuncInput(this->template funcInput<ColorRampNodeSlots::input>(),
                                ColorFuncInputShape::single);
        mode().init("", rampModes, initialMode);
    }

    // Replaces the points by count new ones (none for a count below 2).
    void rebuild(std::size_t count) {
        sorted_.clear();
        derived().dropPoints();
        if (count < 2) {
            sorted_.shrink_to_fit();
            return;
        }
        sorted_.reserve(count);
        derived().makePoints(count);
    }

    void sortPoints() {
        std::sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) {
            return Derived::place(a) < Derived::place(b);
        });
    }

    // Sorts again when the properties changed since the last call, and takes the change.
    void takePropertyChanges() {
        if (this->propsChanged()) {
            sortPoints();
            this->setPropsChanged(false);
        }
    }

    // The input's value for c, and whether the ramp applies to it: a mode of RampMode and
    // points to take values from.
    Kyen::Rgba inputFor(const Kyen::Rgba& c, bool& applies) const {
        applies = isRampMode(mode().value()) && !sorted_.empty();
        return this->template inputValue<ColorRampNodeSlots::input>(c);
    }

    std::vector<Entry> sorted_;

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
};

void writePointCount(DemoWriter& writer, std::size_t count);
// The count of a record's class data; a failed stream throws std::runtime_error("stream error").
std::uint8_t readPointCount(DemoReader& reader);

template <class Derived, class DynamicProps, class Entry>
void ColorRampNode<Derived, DynamicProps, Entry>::writeData(DemoWriter& writer) {
    writePointCount(writer, static_cast<const Derived&>(*this).pointCount());
}

template <class Derived, class DynamicProps, class Entry>
void ColorRampNode<Derived, DynamicProps, Entry>::readData(DemoReader& reader, std::uint16_t) {
    rebuild(readPointCount(reader));
}

// Registers T's plain key (a node without points, in no category), then for N = 2 to 9 the key
// with ".N" appended, made with N points, under the category "<folder>/N Points".
template <class T> void registerRampNodes(NodeRegistry& registry, const std::string& folder) {
    registry.registerNode(T::key, std::bind(Kyen::Factory<T>(), 0u));
    for (unsigned n = 2; n <= 9; ++n) {
        const std::string count = std::to_string(n);
        registry.registerInCategory(folder + "/" + count + " Points",
                                    std::string(T::key) + "." + count,
                                    std::bind(Kyen::Factory<T>(), n));
    }
}

} // namespace Kyed::Effect
