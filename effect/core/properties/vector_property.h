#pragma once
// The free vector property of N = 2, 3 or 4 floats. Record: for each component, f32 value,
// f32 -100, f32 100 (the range fields are read and dropped).

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/vector_property_core.h"

#include <cstdint>

namespace Kyed::Effect {

template <std::uint32_t N> class VectorPropBase : public Detail::VectorPropCore<N> {
public:
    using Vector = typename Detail::VectorPropCore<N>::Vector;

    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;
    // The N components alone.
    void writeValue(DemoWriter& writer) const override;

    // A VectorBlockImpl<N> of smoothstep curves with the range -100 to 100.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // Curves without keys leave their components alone; no clamping.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // Any VectorBlockImpl<N>, whatever its curve ranges.
    bool acceptsBlock(const TimeBlock* block) const override;

    float minimum(std::uint32_t) const override { return 0; }
    float maximum(std::uint32_t) const override { return 0; }
    void setComponent(std::uint32_t i, float x) override { this->components_[i] = x; }

    virtual void setName(const char* name) = 0;

    // The range written into records and given to new curves.
    float curveMinimum() const { return -100; }
    float curveMaximum() const { return 100; }

    void init(const char* name, const Vector& value) {
        setName(name);
        setValue(value);
    }
    // Every component = s.
    void init(const char* name, float s) {
        setName(name);
        this->components_.fill(s);
    }
    void setValue(const Vector& value) { this->components_ = value; }
};

template <class U, std::uint32_t N> class VectorPropImpl : public VectorPropBase<N> {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

template <std::uint32_t N> class VectorProp : public DynamicName<VectorPropBase<N>> {};

extern template class VectorPropBase<2>;
extern template class VectorPropBase<3>;
extern template class VectorPropBase<4>;

} // namespace Kyed::Effect
