/*
 * Implements the record, the value stream and the animation of the free vector. The record
 * interleaves each component with its curve range, while writeValue emits the bare components.
 * Evaluation writes straight into the components that save and restore copy.
 */
#include "effect/core/properties/vector_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/properties/component_curves.h"

namespace Kyed::Effect {

// Writes three floats per component, so N = 2 gives x, -100, 100, y, -100, 100.
template <std::uint32_t N> void VectorPropBase<N>::write(DemoWriter& writer) const {
    for (float component : this->components_) {
        writer.write(component);
        writer.write(curveMinimum());
        writer.write(curveMaximum());
    }
}

template <std::uint32_t N> void VectorPropBase<N>::read(DemoReader& reader) {
    for (float& component : this->components_) {
        float value = 0;
        float dropped = 0;
        reader.read(value);
        // The range fields must still be consumed, or the next component would take this one's
        // minimum as its value.
        reader.read(dropped);
        reader.read(dropped);
        component = value;
    }
}

template <std::uint32_t N> void VectorPropBase<N>::writeValue(DemoWriter& writer) const {
    for (float component : this->components_) {
        writer.write(component);
    }
}

template <std::uint32_t N>
std::unique_ptr<TimeBlock> VectorPropBase<N>::newBlock(std::uint64_t start,
                                                       std::uint64_t length) const {
    Vector minimums;
    Vector maximums;
    // The block takes one range per component, so the single range of this kind is repeated N
    // times.
    minimums.fill(curveMinimum());
    maximums.fill(curveMaximum());
    return std::make_unique<VectorBlockImpl<N>>(start, length, minimums, maximums);
}

template <std::uint32_t N> bool VectorPropBase<N>::evaluate(TimeBlock& block, std::uint64_t t) {
    // The cast matches N too: a three-component block leaves a two-component vector untouched.
    const auto* curves = dynamic_cast<const VectorBlockImpl<N>*>(&block);
    if (curves == nullptr) {
        return false;
    }
    return evaluateComponentCurves(*curves, t, this->components_.data(),
                                   [](std::uint32_t, float value) { return value; });
}

template <std::uint32_t N> bool VectorPropBase<N>::acceptsBlock(const TimeBlock* block) const {
    return dynamic_cast<const VectorBlockImpl<N>*>(block) != nullptr;
}

// The header declares these three extern, so dropping one here would leave its users without a
// definition at link time.
template class VectorPropBase<2>;
template class VectorPropBase<3>;
template class VectorPropBase<4>;

} // namespace Kyed::Effect
