#pragma once
// The block of a vector or colour property: one float key curve per component, each with its own
// range. The block's span is that of component 0.

#include "effect/core/blocks/float_block_impl.h"
#include "effect/core/blocks/time_block.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class VectorBlock : public TimeBlock {
public:
    virtual std::uint32_t componentCount() const = 0;
    virtual FloatBlockImpl* component(std::uint32_t i) const = 0;
    // Replaces component i (the old curve is deleted).
    virtual void setComponent(std::uint32_t i, std::unique_ptr<FloatBlockImpl> curve) = 0;
    // Gives component i up, leaving it null.
    virtual std::unique_ptr<FloatBlockImpl> releaseComponent(std::uint32_t i) = 0;
};

// N = 2, 3 or 4.
template <std::uint32_t N> class VectorBlockImpl : public VectorBlock {
public:
    // N simple smoothstep curves over [start, start + length), each with its own range.
    VectorBlockImpl(std::uint64_t start, std::uint64_t length, const std::array<float, N>& minimums,
                    const std::array<float, N>& maximums);
    // Components unset; they must all be set before the block is used.
    VectorBlockImpl() = default;

    std::uint32_t componentCount() const override { return N; }
    FloatBlockImpl* component(std::uint32_t i) const override { return components_[i].get(); }
    void setComponent(std::uint32_t i, std::unique_ptr<FloatBlockImpl> curve) override;
    std::unique_ptr<FloatBlockImpl> releaseComponent(std::uint32_t i) override;

    void write(DemoWriter& writer) const override;
    // Throws "VectorBlock: 0 length block" and "VectorBlock: invalid type" for damaged records.
    void read(DemoReader& reader) override;
    std::uint64_t start() const override { return components_[0]->start(); }
    std::uint64_t length() const override { return components_[0]->length(); }
    void shift(std::int64_t delta) override;
    Halves split(std::uint64_t t) override;
    // Null unless next is a VectorBlockImpl<N> whose components all join this block's.
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override;
    // Negative moves are limited for all components together, keeping every key inside and the
    // block at least 1 ms long.
    std::int64_t moveStart(std::int64_t delta) override;
    std::int64_t moveEnd(std::int64_t delta) override;
    // One value per component at t; when a component refuses or throws, the values placed in the
    // components before it are removed again.
    bool readValueAt(DemoReader& reader, std::uint64_t t) override;
    void removeAt(std::uint64_t t) override;

private:
    std::array<std::unique_ptr<FloatBlockImpl>, N> components_;
};

extern template class VectorBlockImpl<2>;
extern template class VectorBlockImpl<3>;
extern template class VectorBlockImpl<4>;

} // namespace Kyed::Effect
