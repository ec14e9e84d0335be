#pragma once
// The bounded float property: an f32 kept inside [minimum, maximum]. Record: f32 value,
// f32 minimum, f32 maximum; reading drops the stored range and clamps the value into the current
// one.

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class BoundedFloatPropBase : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    // Checks the stream before it clamps the value read.
    void read(DemoReader& reader) override;
    // The value alone.
    void writeValue(DemoWriter& writer) const override;

    // A FloatBlock with the property's range.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // As for the float property, the curve's value clamped before the comparison.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // Any FloatBlock; its range is not compared.
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual float minimum() const = 0;
    virtual float maximum() const = 0;
    virtual void setName(const char* name) = 0;
    virtual void setMinimum(float minimum) = 0;
    virtual void setMaximum(float maximum) = 0;

    // The value starts at the minimum.
    void init(const char* name, float minimum, float maximum);
    void init(const char* name, float minimum, float maximum, float value);
    float value() const { return value_; }
    // value = max (minimum, min (maximum, value)).
    void setValue(float value) { value_ = clamped(value); }

private:
    float clamped(float value) const;

    float value_ = 0;
    float saved_ = 0;
};

// Name and range shared by all objects of the class U.
template <class U> class BoundedFloatPropImpl : public BoundedFloatPropBase {
public:
    const char* name() const override { return name_; }
    float minimum() const override { return minimum_; }
    float maximum() const override { return maximum_; }
    void setName(const char* name) override { name_ = name; }
    void setMinimum(float minimum) override { minimum_ = minimum; }
    void setMaximum(float maximum) override { maximum_ = maximum; }

private:
    inline static const char* name_ = nullptr;
    inline static float minimum_ = 0;
    inline static float maximum_ = 0;
};

// Name and range kept by the object.
class BoundedFloatProp : public DynamicName<BoundedFloatPropBase> {
public:
    float minimum() const override { return minimum_; }
    float maximum() const override { return maximum_; }
    void setMinimum(float minimum) override { minimum_ = minimum; }
    void setMaximum(float maximum) override { maximum_ = maximum; }

private:
    float minimum_ = 0;
    float maximum_ = 0;
};

} // namespace Kyed::Effect
