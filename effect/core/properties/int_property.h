#pragma once
// The int property: an i32 animated by integer blocks. Record: i32 value.

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class IntPropBase : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;

    // An IntBlock of integer events with the range -100 to 100.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // Any IntBlock, of any kind and range.
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual void setName(const char* name) = 0;

    void init(const char* name, std::int32_t value) {
        setName(name);
        value_ = value;
    }
    std::int32_t value() const { return value_; }
    void setValue(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_ = 0;
    std::int32_t saved_ = 0;
};

template <class U> class IntPropImpl : public IntPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

class IntProp : public DynamicName<IntPropBase> {};

} // namespace Kyed::Effect
