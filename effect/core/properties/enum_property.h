#pragma once
// The enumeration property: the i32 value of one choice of a domain (a static table of choices).
// Record: i32 value, stored as read without a check against the domain.

#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class EnumProp : public DynamicProperty {
public:
    void write(DemoWriter& writer) const override;
    void read(DemoReader& reader) override;

    // An empty EnumBlock over the property's domain.
    std::unique_ptr<TimeBlock> newBlock(std::uint64_t start, std::uint64_t length) const override;
    // The point in force at t; no point in force changes nothing.
    bool evaluate(TimeBlock& block, std::uint64_t t) override;
    // An EnumBlock whose every choice is also a choice of this property's domain, with the same
    // name; a block whose domain has no choices is accepted.
    bool acceptsBlock(const TimeBlock* block) const override;
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

    virtual const EnumChoice* domain() const = 0;
    virtual void setName(const char* name) = 0;
    virtual void setDomain(const EnumChoice* domain) = 0;

    void init(const char* name, const EnumChoice* domain, std::int32_t value);
    // The value starts at that of the domain's first choice (0 for a null domain).
    void init(const char* name, const EnumChoice* domain);
    std::int32_t value() const { return value_; }
    void setValue(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_ = 0;
    std::int32_t saved_ = 0;
};

// Name and domain shared by all objects of the class U.
template <class U> class EnumPropImpl : public EnumProp {
public:
    const char* name() const override { return name_; }
    const EnumChoice* domain() const override { return domain_; }
    void setName(const char* name) override { name_ = name; }
    void setDomain(const EnumChoice* domain) override { domain_ = domain; }

private:
    inline static const char* name_ = nullptr;
    inline static const EnumChoice* domain_ = nullptr;
};

} // namespace Kyed::Effect
