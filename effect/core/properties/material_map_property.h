#pragma once
// The material map property: assigns the materials of a model, by name, to integers (the model
// nodes use them as sink indices). Record: u32 count, then the entries in increasing byte-wise
// order of name: string name, i32 value.

#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Kyed::Effect::Kym {

class MaterialMapPropBase : public StaticProperty {
public:
    using Entries = std::map<std::string, std::int32_t>;

    void write(DemoWriter& writer) const override;
    // Adds or replaces the record's entries; entries not in the record stay. Checks the stream
    // after the count and after each entry, so an entry that failed to read is not set.
    void read(DemoReader& reader) override;

    virtual void setName(const char* name) = 0;

    // The map is not touched.
    void init(const char* name) { setName(name); }
    const Entries& entries() const { return entries_; }
    void set(const std::string& name, std::int32_t value) { entries_[name] = value; }
    std::size_t erase(const std::string& name) { return entries_.erase(name); }
    void clear() { entries_.clear(); }
    // The entry's value taken into [0, count - 1] (mathematical modulo); -1 when count is not
    // positive or there is no entry of that name.
    std::int32_t lookup(const std::string& name, std::int32_t count) const;

private:
    Entries entries_;
};

template <class U> class MaterialMapPropImpl : public MaterialMapPropBase {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect::Kym
