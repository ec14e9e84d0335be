#pragma once
// Test support: a property's record in either encoding, and reading a record into a property.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "block_record_support.h"
#include "effect/core/properties/static_property.h"

#include <sstream>
#include <stdexcept>
#include <string>

inline std::string propertyRecord(const Kyed::Effect::StaticProperty& property, Encoding encoding,
                                  const std::string& basePath = "") {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, basePath);
        writer.setTextMode(encoding == Encoding::Text);
        writer.setObjectIds(true);
        property.write(writer);
    }
    return out.str();
}

inline std::string propertyValueRecord(const Kyed::Effect::DynamicProperty& property,
                                       Encoding encoding) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(encoding == Encoding::Text);
        property.writeValue(writer);
    }
    return out.str();
}

// Reads the record and then checks the stream, as the node does after each property.
inline void readProperty(Kyed::Effect::StaticProperty& property, const std::string& record,
                         Encoding encoding, const std::string& basePath = "") {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, basePath, 1);
    reader.setTextMode(encoding == Encoding::Text);
    reader.setObjectIds(true);
    property.read(reader);
    reader.check();
}

// The text of the std::runtime_error that the property's read itself throws (before the node's
// check); "" when it throws nothing.
inline std::string propertyReadError(Kyed::Effect::StaticProperty& property,
                                     const std::string& record, Encoding encoding) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(encoding == Encoding::Text);
    try {
        property.read(reader);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}
