#pragma once
// The points of event blocks: a value and the absolute project time (ms) from which it is in force,
// with the way each kind of value is stored in a block record.

#include <cstdint>
#include <string>

namespace Kyed {

class DemoReader;
class DemoWriter;

namespace Effect {

struct BoolAdapter {
    struct Point {
        std::uint8_t value; // 0 or 1
        std::uint64_t time;
    };
};

struct EnumPoint {
    std::int32_t value; // the value of a choice of the block's domain
    std::uint64_t time;
};

struct StringPoint {
    std::string value;
    std::uint64_t time;
};

struct IntAdapter {
    struct Point {
        std::int32_t value;
        std::uint64_t time;
    };
};

// The value field of a point in a block record: bool as a u8 (any non-zero byte reads as 1),
// enumeration and integer as i32, text as a string. Reading leaves the stream check to the caller.
void writePointValue(DemoWriter& writer, const BoolAdapter::Point& point);
void writePointValue(DemoWriter& writer, const EnumPoint& point);
void writePointValue(DemoWriter& writer, const StringPoint& point);
void writePointValue(DemoWriter& writer, const IntAdapter::Point& point);
void readPointValue(DemoReader& reader, BoolAdapter::Point& point);
void readPointValue(DemoReader& reader, EnumPoint& point);
void readPointValue(DemoReader& reader, StringPoint& point);
void readPointValue(DemoReader& reader, IntAdapter::Point& point);

} // namespace Effect
} // namespace Kyed
