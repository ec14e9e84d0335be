#pragma once
// The string property: a text animated by event blocks of text points. Record: string value.

#include "effect/core/properties/static_property.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Kyed::Effect {

class StringProp : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;

    // An empty EventBlock<StringPoint>.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // The point in force at t; no point in force changes nothing.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual void setName(const char* name) = 0;

    void init(const char* name, std::string value) {
        setName(name);
        value_ = std::move(value);
    }
    const std::string& value() const { return value_; }
    void setValue(std::string value) { value_ = std::move(value); }

private:
    std::string value_;
    std::string saved_;
};

template <class U> class StringPropImpl : public StringProp {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
