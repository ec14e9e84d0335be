#pragma once
// The bounded vector property of N = 2, 3 or 4 floats, each component clamped into a range of its
// own. Record: for each component, f32 value, f32 minimum, f32 maximum; reading drops the stored
// range and clamps each component into the current one.

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/vector_property_core.h"

#include <cstdint>

namespace Kyed::Effect {

template <std::uint32_t N> class BoundedVectorPropBase : public Detail::VectorPropCore<N> {
public:
    using Vector = typename Detail::VectorPropCore<N>::Vector;

    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;
    // The N components alone.
    void writeValue(DemoWriter& writer) const override;

    // A VectorBlockImpl<N> of smoothstep curves, curve i with the range of component i.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // Curves without keys leave their components alone; values are clamped into the ranges.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // A VectorBlockImpl<N> whose curve i lies inside the range of component i, for every i.
    bool acceptsBlock(const TimeBlock* block) const override;

    float minimum(std::uint32_t i) const override { return minimums()[i]; }
    float maximum(std::uint32_t i) const override { return maximums()[i]; }
    // Component i = max (minimum (i), min (maximum (i), x)).
    void setComponent(std::uint32_t i, float x) override { this->components_[i] = clamped(i, x); }

    // The N minima and the N maxima.
    virtual const float* minimums() const = 0;
    virtual const float* maximums() const = 0;
    virtual void setName(const char* name) = 0;
    // Stores the ranges of all components.
    virtual void setRange(const Vector& minimums, const Vector& maximums) = 0;

    // Every component gets the range [minimum, maximum] and the value default clamped into it.
    void init(const char* name, float minimum, float maximum, float value);
    // Component i gets the range [minimums[i], maximums[i]] and values[i] clamped into it.
    void init(const char* name, const Vector& minimums, const Vector& maximums,
              const Vector& values);
    // Component i = values[i] clamped into its range.
    void setValue(const Vector& values);

private:
    float clamped(std::uint32_t i, float x) const;
};

// Name and ranges shared by all objects of the class U.
template <class U, std::uint32_t N> class BoundedVectorPropImpl : public BoundedVectorPropBase<N> {
public:
    using Vector = typename BoundedVectorPropBase<N>::Vector;

    const char* name() const override { return name_; }
    const float* minimums() const override { return minimums_.data(); }
    const float* maximums() const override { return maximums_.data(); }
    void setName(const char* name) override { name_ = name; }
    void setRange(const Vector& minimums, const Vector& maximums) override {
        minimums_ = minimums;
        maximums_ = maximums;
    }

private:
    inline static const char* name_ = nullptr;
    inline static Vector minimums_{};
    inline static Vector maximums_{};
};

// Name and ranges kept by the object.
template <std::uint32_t N> class BoundedVectorProp : public DynamicName<BoundedVectorPropBase<N>> {
public:
    using Vector = typename BoundedVectorPropBase<N>::Vector;

    const float* minimums() const override { return minimums_.data(); }
    const float* maximums() const override { return maximums_.data(); }
    void setRange(const Vector& minimums, const Vector& maximums) override {
        minimums_ = minimums;
        maximums_ = maximums;
    }

private:
    Vector minimums_{};
    Vector maximums_{};
};

extern template class BoundedVectorPropBase<2>;
extern template class BoundedVectorPropBase<3>;
extern template class BoundedVectorPropBase<4>;

} // namespace Kyed::Effect
