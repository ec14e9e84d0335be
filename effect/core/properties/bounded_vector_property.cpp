/*
 * Keeps N floats, each in a range of its own that the derived class supplies as two arrays. Values
 * that are set, read or taken from curves reach components_ through clamped, so the ranges must be
 * in place first. newBlock hands the ranges to the curves it makes, and acceptsBlock compares a
 * block's curves with them.
 */
#include "effect/core/properties/bounded_vector_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/properties/component_curves.h"

#include <algorithm>

namespace Kyed::Effect {

template <std::uint32_t N>
void BoundedVectorPropBase<N>::init(const char* name, float minimum, float maximum, float value) {
    Vector minimums;
    Vector maximums;
    Vector values;
    minimums.fill(minimum);
    maximums.fill(maximum);
    values.fill(value);
    init(name, minimums, maximums, values);
}

template <std::uint32_t N>
void BoundedVectorPropBase<N>::init(const char* name, const Vector& minimums,
                                    const Vector& maximums, const Vector& values) {
    setName(name);
    // Comes before setValue, which would otherwise clamp the values into the former ranges.
    setRange(minimums, maximums);
    setValue(values);
}

template <std::uint32_t N> void BoundedVectorPropBase<N>::setValue(const Vector& values) {
    for (std::uint32_t i = 0; i < N; ++i) {
        this->components_[i] = clamped(i, values[i]);
    }
}

template <std::uint32_t N> float BoundedVectorPropBase<N>::clamped(std::uint32_t i, float x) const {
    // A reversed range gives the minimum, which is applied last; a NaN fails the comparison in
    // std::min and becomes the maximum when the range is in order.
    return std::max(minimums()[i], std::min(maximums()[i], x));
}

template <std::uint32_t N> void BoundedVectorPropBase<N>::write(DemoWriter& writer) const {
    for (std::uint32_t i = 0; i < N; ++i) {
        // Value, minimum and maximum lie together for each component, so read has to take three
        // floats per round although it uses just the first.
        writer.write(this->components_[i]);
        writer.write(minimums()[i]);
        writer.write(maximums()[i]);
    }
}

template <std::uint32_t N> void BoundedVectorPropBase<N>::read(DemoReader& reader) {
    for (std::uint32_t i = 0; i < N; ++i) {
        float value = 0;
        float dropped = 0;
        reader.read(value);
        reader.read(dropped);
        reader.read(dropped);
        this->components_[i] = clamped(i, value);
    }
}

template <std::uint32_t N> void BoundedVectorPropBase<N>::writeValue(DemoWriter& writer) const {
    for (float component : this->components_) {
        writer.write(component);
    }
}

template <std::uint32_t N>
std::unique_ptr<TimeBlock> BoundedVectorPropBase<N>::newBlock(std::uint64_t start,
                                                              std::uint64_t length) const {
    Vector minimums;
    Vector maximums;
    // this-> reaches the method; the plain name is the local array, which hides it.
    std::copy_n(this->minimums(), N, minimums.begin());
    std::copy_n(this->maximums(), N, maximums.begin());
    return std::make_unique<VectorBlockImpl<N>>(start, length, minimums, maximums);
}

template <std::uint32_t N>
bool BoundedVectorPropBase<N>::evaluate(TimeBlock& block, std::uint64_t t) {
    const auto* curves = dynamic_cast<const VectorBlockImpl<N>*>(&block);
    if (curves == nullptr) {
        return false;
    }
    // The clamp is passed in with the component's index because each component has its own range.
    return evaluateComponentCurves(
        *curves, t, this->components_.data(),
        [this](std::uint32_t i, float value) { return clamped(i, value); });
}

template <std::uint32_t N>
bool BoundedVectorPropBase<N>::acceptsBlock(const TimeBlock* block) const {
    const auto* curves = dynamic_cast<const VectorBlockImpl<N>*>(block);
    return curves != nullptr && componentCurvesWithin(
                                    *curves, [this](std::uint32_t i) { return minimums()[i]; },
                                    [this](std::uint32_t i) { return maximums()[i]; });
}

// The member bodies are in this source and the header declares these three sizes extern, so
// another N needs a line in both places.
template class BoundedVectorPropBase<2>;
template class BoundedVectorPropBase<3>;
template class BoundedVectorPropBase<4>;

} // namespace Kyed::Effect
