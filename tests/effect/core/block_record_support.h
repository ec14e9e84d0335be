#pragma once
// Test support: a block's record in either encoding, and reading a record into a block.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"

#include <functional>
#include <sstream>
#include <string>

enum class Encoding { Text, Binary };

inline const char* encodingName(Encoding encoding) {
    return encoding == Encoding::Text ? "text" : "binary";
}

inline std::string recordOf(const Kyed::Effect::TimeBlock& block, Encoding encoding) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(encoding == Encoding::Text);
        writer.setObjectIds(true);
        block.write(writer);
    }
    return out.str();
}

// Writes fields with a writer of the encoding: records built field by field.
inline std::string recordFrom(Encoding encoding,
                              const std::function<void(Kyed::DemoWriter&)>& fields) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(encoding == Encoding::Text);
        writer.setObjectIds(true);
        fields(writer);
    }
    return out.str();
}

inline void readRecord(Kyed::Effect::TimeBlock& block, const std::string& record,
                       Encoding encoding) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(encoding == Encoding::Text);
    reader.setObjectIds(true);
    block.read(reader);
}

// The text of the std::runtime_error that reading the record throws; "" when it reads.
inline std::string readError(Kyed::Effect::TimeBlock& block, const std::string& record,
                             Encoding encoding) {
    try {
        readRecord(block, record, encoding);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// Runs body with a reader over record.
inline void withReader(const std::string& record, Encoding encoding,
                       const std::function<void(Kyed::DemoReader&)>& body) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(encoding == Encoding::Text);
    reader.setObjectIds(true);
    body(reader);
}
