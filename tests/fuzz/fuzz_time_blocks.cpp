// Reads arbitrary bytes as a time block record. Input layout:
//   byte 0: bit 0 selects the text encoding; the other bits pick the kind of block;
//   the rest: the record.
// A record that reads is evaluated at a few times, written back, read again and written again (the
// two records must be equal), and edited: split in the middle, joined again, shifted, its edges
// moved. Damaged records must end in std::runtime_error, never in a fault.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/enum_block.h"
#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/int_block.h"
#include "effect/core/blocks/vector_block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Kyed::Effect;

const EnumChoice domain[] = {{0, ""}, {3, ""}, {1, ""}, {-5, ""}, {0, nullptr}};

enum class Kind { Float, Int, Vector2, Vector3, Vector4, Bool, Enum, String, IntEvents, Count };

template <std::uint32_t N> std::unique_ptr<TimeBlock> newVector() {
    std::array<float, N> minimums;
    std::array<float, N> maximums;
    minimums.fill(-100);
    maximums.fill(100);
    return std::make_unique<VectorBlockImpl<N>>(0, 1, minimums, maximums);
}

// An empty block of the kind, as a property makes it before reading.
std::unique_ptr<TimeBlock> newBlock(Kind kind) {
    switch (kind) {
    case Kind::Float:
        return std::make_unique<FloatBlock>(0, 1, -100, 100);
    case Kind::Int:
        return std::make_unique<IntBlock>(0, 1, -100, 100, IntBlock::Events);
    case Kind::Vector2:
        return newVector<2>();
    case Kind::Vector3:
        return newVector<3>();
    case Kind::Vector4:
        return newVector<4>();
    case Kind::Bool:
        return std::make_unique<EventBlock<BoolAdapter::Point>>(0, 1);
    case Kind::Enum:
        return std::make_unique<EnumBlock>(0, 1, domain);
    case Kind::String:
        return std::make_unique<EventBlock<StringPoint>>(0, 1);
    case Kind::IntEvents:
        return std::make_unique<EventBlock<IntAdapter::Point>>(0, 1);
    case Kind::Count:
        break;
    }
    return nullptr;
}

volatile float floatSink;
volatile std::size_t indexSink;

// Evaluates the block at t as its property would.
void evaluate(TimeBlock& block, std::uint64_t t) {
    if (auto* floats = dynamic_cast<FloatBlock*>(&block)) {
        floatSink = floats->evaluate(t);
    } else if (auto* ints = dynamic_cast<IntBlock*>(&block)) {
        std::int32_t value = 0;
        if (ints->evaluate(t, value)) {
            floatSink = static_cast<float>(value);
        }
    } else if (auto* vector = dynamic_cast<VectorBlock*>(&block)) {
        for (std::uint32_t i = 0; i < vector->componentCount(); ++i) {
            floatSink = vector->component(i)->evaluate(t);
        }
    } else if (auto* bools = dynamic_cast<EventBlock<BoolAdapter::Point>*>(&block)) {
        indexSink = bools->pointInForce(t);
    } else if (auto* enums = dynamic_cast<EventBlock<EnumPoint>*>(&block)) {
        indexSink = enums->pointInForce(t);
    } else if (auto* strings = dynamic_cast<EventBlock<StringPoint>*>(&block)) {
        indexSink = strings->pointInForce(t);
    } else if (auto* events = dynamic_cast<EventBlock<IntAdapter::Point>*>(&block)) {
        indexSink = events->pointInForce(t);
    }
}

void evaluateAround(TimeBlock& block) {
    const std::uint64_t start = block.start();
    const std::uint64_t length = block.length();
    const std::uint64_t times[] = {start,
                                   start + length / 2,
                                   start + length - 1,
                                   0,
                                   start + 1,
                                   start + length / 3,
                                   start + length / 2 + 1,
                                   start + length,
                                   std::numeric_limits<std::uint64_t>::max(),
                                   start};
    for (std::uint64_t t : times) {
        evaluate(block, t);
    }
}

std::string recordOf(const TimeBlock& block, bool textMode) {
    std::ostringstream out;
    Kyed::DemoWriter writer(out, "");
    writer.setTextMode(textMode);
    block.write(writer);
    return out.str();
}

void read(TimeBlock& block, const std::string& record, bool textMode) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(textMode);
    block.read(reader);
}

void edit(TimeBlock& block) {
    const std::uint64_t start = block.start();
    const std::uint64_t length = block.length();
    if (length >= 2) {
        TimeBlock::Halves halves = block.split(start + length / 2);
        if (halves.first && halves.second) {
            evaluateAround(*halves.first);
            evaluateAround(*halves.second);
            if (std::unique_ptr<TimeBlock> joined = halves.first->join(halves.second.get())) {
                evaluateAround(*joined);
            }
        }
    }
    // Negated in unsigned arithmetic: a length from a file may be 2^63 or more.
    block.shift(static_cast<std::int64_t>(0 - length / 4));
    block.moveStart(static_cast<std::int64_t>(0 - length));
    block.moveEnd(static_cast<std::int64_t>(0 - length));
    block.moveEnd(1000);
    evaluateAround(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool textMode = (data[0] & 1) != 0;
    const auto kind = static_cast<Kind>((data[0] >> 1) % static_cast<unsigned>(Kind::Count));
    const std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::unique_ptr<TimeBlock> block = newBlock(kind);
    try {
        read(*block, record, textMode);
    } catch (const std::runtime_error&) {
        return 0;
    }
    evaluateAround(*block);

    // What was read writes back, and reads back to the same record.
    const std::string written = recordOf(*block, textMode);
    std::unique_ptr<TimeBlock> copy = newBlock(kind);
    try {
        read(*copy, written, textMode);
    } catch (const std::runtime_error&) {
        __builtin_trap(); // a record the block wrote must read back
    }
    if (recordOf(*copy, textMode) != written) {
        __builtin_trap();
    }

    edit(*block);
    return 0;
}
