#pragma once
// The float property: an f32 animated by float curves. Record: f32 value, f32 -100, f32 100 (the
// two range fields are read and dropped).

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class FloatPropBase : public DynamicProperty {
public:
    // The range of the record and of new curves.
    static constexpr float recordMinimum = -100;
    static constexpr float recordMaximum = 100;

    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;
    // The value alone.
    void writeValue(DemoWriter& writer) const override;

    // A FloatBlock: one smoothstep curve with the range -100 to 100.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // A curve without keys changes nothing; a NaN on either side counts as a change.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    // A NaN is never unchanged.
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual void setName(const char* name) = 0;

    void init(const char* name, float value) {
        setName(name);
        value_ = value;
    }
    float value() const { return value_; }
    void setValue(float value) { value_ = value; }

private:
    float value_ = 0;
    float saved_ = 0;
};

template <class U> class FloatPropImpl : public FloatPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

class FloatProp : public DynamicName<FloatPropBase> {};

} // namespace Kyed::Effect
