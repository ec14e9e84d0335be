#pragma once
// The bool property: a flag animated by event blocks of bool points. Record: u8 value (0 or 1).

#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class BoolPropBase : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    // Any non-zero byte reads as set.
    void read(DemoReader& reader) override;

    // An empty EventBlock<BoolAdapter::Point>.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // The point in force at t; no point in force changes nothing.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual void setName(const char* name) = 0;

    void init(const char* name, bool value) {
        setName(name);
        setValue(value);
    }
    bool value() const { return value_ != 0; }
    void setValue(bool value) { value_ = value ? 1 : 0; }

private:
    std::uint8_t value_ = 0;
    std::uint8_t saved_ = 0;
};

// A bool property whose name is shared by all objects of the class U.
template <class U> class BoolPropImpl : public BoolPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
