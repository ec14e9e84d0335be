#pragma once
// The bounded int property: an i32 kept inside [minimum, maximum]. Record: i32 value (no range);
// reading clamps it into the current range.

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class BoundedIntPropBase : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    // Checks the stream before it clamps the value read.
    void read(DemoReader& reader) override;

    // An IntBlock of integer events with the property's range.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // The block's value, clamped as setValue does.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual std::int32_t minimum() const = 0;
    virtual std::int32_t maximum() const = 0;
    virtual void setName(const char* name) = 0;
    virtual void setMinimum(std::int32_t minimum) = 0;
    virtual void setMaximum(std::int32_t maximum) = 0;

    // The value starts at the smaller of minimum and maximum.
    void init(const char* name, std::int32_t minimum, std::int32_t maximum);
    void init(const char* name, std::int32_t minimum, std::int32_t maximum, std::int32_t value);
    std::int32_t value() const { return value_; }
    // Below minimum gives minimum; otherwise at or above maximum gives maximum.
    void setValue(std::int32_t value) { value_ = clamped(value); }

private:
    std::int32_t clamped(std::int32_t value) const;

    std::int32_t value_ = 0;
    std::int32_t saved_ = 0;
};

// Name and range shared by all objects of the class U.
template <class U> class BoundedIntPropImpl : public BoundedIntPropBase {
public:
    const char* name() const override { return name_; }
    std::int32_t minimum() const override { return minimum_; }
    std::int32_t maximum() const override { return maximum_; }
    void setName(const char* name) override { name_ = name; }
    void setMinimum(std::int32_t minimum) override { minimum_ = minimum; }
    void setMaximum(std::int32_t maximum) override { maximum_ = maximum; }

private:
    inline static const char* name_ = nullptr;
    inline static std::int32_t minimum_ = 0;
    inline static std::int32_t maximum_ = 0;
};

// Name and range kept by the object.
class BoundedIntProp : public DynamicName<BoundedIntPropBase> {
public:
    std::int32_t minimum() const override { return minimum_; }
    std::int32_t maximum() const override { return maximum_; }
    void setMinimum(std::int32_t minimum) override { minimum_ = minimum; }
    void setMaximum(std::int32_t maximum) override { maximum_ = maximum; }

private:
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
};

} // namespace Kyed::Effect
