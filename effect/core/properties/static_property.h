#pragma once
// The two property interfaces. A static property is set once and then only read; a dynamic
// property can also be animated by time blocks while the project plays. Every property writes one
// record into the project stream; properties are identified by their position in their node's
// lists, never by name.

#include <cstdint>
#include <memory>

namespace Kyed {

class DemoReader;
class DemoWriter;

namespace Effect {

class TimeBlock;

class StaticProperty {
public:
    StaticProperty() = default;
    StaticProperty(const StaticProperty&) = delete;
    StaticProperty& operator=(const StaticProperty&) = delete;
    virtual ~StaticProperty();

    // Writes the property's record.
    virtual void write(DemoWriter& writer) const = 0;
    // Reads a record into the property. A failed field leaves the stream failed; most kinds leave
    // the stream check to the node, which checks after each property.
    virtual void read(DemoReader& reader) = 0;
    // The property's name; null until one is set.
    virtual const char* name() const = 0;
};

class DynamicProperty : public StaticProperty {
public:
    // Writes the value fields of the record alone, as a block reads one value at a time.
    virtual void writeValue(DemoWriter& writer) const;
    // A new empty block of the property's block kind over [start, start + length).
    virtual std::unique_ptr<TimeBlock> newBlock(std::uint64_t start,
                                                std::uint64_t length) const = 0;
    // Sets the value from block at time t; true when the value changed. A block this property
    // does not accept changes nothing.
    virtual bool evaluate(TimeBlock& block, std::uint64_t t) = 0;
    // Whether block may animate this property; false for null.
    virtual bool acceptsBlock(const TimeBlock* block) const = 0;
    // saved copy = value.
    virtual void save() = 0;
    // value = saved copy.
    virtual void restore() = 0;
    // Whether the value equals the saved copy. The saved copy is undefined before the first save.
    virtual bool unchangedSinceSave() const = 0;
};

} // namespace Effect
} // namespace Kyed
