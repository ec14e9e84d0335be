/*
 * Writes and reads the bare value of a point, with one pair of overloads for each point type;
 * EventBlock picks the pair at compile time and stores the time itself. Both sides of a pair must
 * agree on the width, or the fields after it would be misread.
 */
#include "effect/core/blocks/event_points.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"

namespace Kyed::Effect {

void writePointValue(DemoWriter& writer, const BoolAdapter::Point& point) {
    writer.write(static_cast<std::uint8_t>(point.value != 0 ? 1 : 0));
}

void writePointValue(DemoWriter& writer, const EnumPoint& point) {
    writer.write(point.value);
}

void writePointValue(DemoWriter& writer, const StringPoint& point) {
    writer.writeString(point.value);
}

void writePointValue(DemoWriter& writer, const IntAdapter::Point& point) {
    writer.write(point.value);
}

void readPointValue(DemoReader& reader, BoolAdapter::Point& point) {
    std::uint8_t byte = 0;
    reader.read(byte);
    // A stored 7 becomes 1, which keeps the field at 0 or 1.
    point.value = byte != 0 ? 1 : 0;
}

void readPointValue(DemoReader& reader, EnumPoint& point) {
    reader.read(point.value);
}

void readPointValue(DemoReader& reader, StringPoint& point) {
    reader.readString(point.value);
}

void readPointValue(DemoReader& reader, IntAdapter::Point& point) {
    reader.read(point.value);
}

} // namespace Kyed::Effect
