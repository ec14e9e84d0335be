// Block records: the field layout in the text encoding, byte-identical round trips in both
// encodings, the error texts of damaged records, and bounded memory for damaged counts.

#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/enum_block.h"
#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/int_block.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/graph/record_limits.h"
#include "tests/effect/core/block_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace block_records_test {

namespace {

using namespace Kyed::Effect;

// The entry with a null name ends the list. The choices are therefore 0, 2, 1 and 7, in no sorted
// order and with gaps between them.
const EnumChoice testDomain[] = {{0, ""}, {2, ""}, {1, ""}, {7, ""}, {0, nullptr}};
// Nothing comes before the end entry, so even that entry's own value 0 is no member. The empty
// domain case in errorCases relies on this.
const EnumChoice emptyDomain[] = {{0, nullptr}};

using BlockFactory = std::function<std::unique_ptr<TimeBlock>()>;

// Empty blocks as properties make them before reading a record into them.
const BlockFactory newFloatBlock = [] { return std::make_unique<FloatBlock>(0, 1, -100, 100); };
// Kind 0 is the events kind, yet this factory also serves the float curve case. Reading that
// record has to swap the inner block for one of the recorded kind.
const BlockFactory newIntBlock = [] { return std::make_unique<IntBlock>(0, 1, -100, 100, 0); };
const BlockFactory newBoolBlock = [] {
    return std::make_unique<EventBlock<BoolAdapter::Point>>(0, 1);
};
const BlockFactory newStringBlock = [] { return std::make_unique<EventBlock<StringPoint>>(0, 1); };
// The domain has to be given here because the record holds times and values but no list of
// choices, and reading checks the values against it.
const BlockFactory newEnumBlock = [] { return std::make_unique<EnumBlock>(0, 1, testDomain); };
// The range of -100 to 100 differs from the ranges in the vector cases, so a range that was not
// taken from the record would show up when the copy is written again.
template <std::uint32_t N> std::unique_ptr<TimeBlock> newVectorBlock() {
    std::array<float, N> minimums;
    std::array<float, N> maximums;
    minimums.fill(-100);
    maximums.fill(100);
    return std::make_unique<VectorBlockImpl<N>>(0, 1, minimums, maximums);
}

// Builds the curve by reading a record of its keys, which lets the test choose the handles. A key
// from insertKey gets the handles -1, 0 and 1, 0 instead, as the Bezier layout case shows. The
// second key lies at start + 410, so length has to exceed 410 to keep it inside; the callers pass
// 500 or more.
std::unique_ptr<BezierFloatBlock> bezierCurve(std::uint64_t start, std::uint64_t length) {
    auto curve = std::make_unique<BezierFloatBlock>(start, length, -3.5f, 1e6f);
    const std::string keys = recordFrom(Encoding::Binary, [start](Kyed::DemoWriter& writer) {
        // A curve's own record starts at the key count. Type, start, length and range belong to
        // the enclosing block's record, so they are set through the constructor above. The count
        // has to match the number of loop passes below.
        writer.write(std::uint32_t{2});
        for (std::uint64_t i = 0; i < 2; ++i) {
            // With start 5000 the keys fall at 5010 and 5410.
            writer.write(start + 10 + 400 * i);
            // Neither 0.1 nor the small and near-maximal handle values below have a short exact
            // decimal form, so the text encoding must write enough digits to get the same float
            // back.
            writer.write(0.1f + static_cast<float>(i));
            // The first handle is a time offset of -37 with its value, and the second an offset of
            // 120 with its value. The negative offset needs the signed 64-bit type.
            writer.write(std::int64_t{-37});
            writer.write(-1e-7f);
            writer.write(std::int64_t{120});
            writer.write(3.4e38f);
        }
    });
    readRecord(*curve, keys, Encoding::Binary);
    return curve;
}

// Puts keys at the start, 250 after it and on the last time inside the span: for start 100 and
// length 900 these are 100, 350 and 999. The length has to exceed 251 for the three times to stay
// distinct and in order.
std::unique_ptr<SimpleFloatBlock> simpleCurve(std::uint64_t start, std::uint64_t length,
                                              std::int32_t interpolation) {
    auto curve = std::make_unique<SimpleFloatBlock>(start, length, interpolation, -2, 2);
    curve->insertKey(start, 0.1f);
    // This is the float next to -2. Text with too few digits would round it to -2 and break the
    // byte comparison.
    curve->insertKey(start + 250, -1.9999999f);
    curve->insertKey(start + length - 1, 1.0e-30f);
    return curve;
}

// Holds functions instead of finished blocks, so that the text pass and the binary pass each start
// from new objects.
struct RoundTripCase {
    const char* name;
    std::function<std::unique_ptr<TimeBlock>()> make;
    BlockFactory fresh;
};

// Pairs each filled block with an empty one of the same class. The cases cover both curve types,
// blocks without keys, vectors of 2, 3 and 4 components, both int kinds and the event value types.
std::vector<RoundTripCase> roundTripCases() {
    return {
        {"float block, simple curve",
         [] { return std::make_unique<FloatBlock>(simpleCurve(100, 900, SimpleFloatBlock::Hold)); },
         newFloatBlock},
        {"float block, Bezier curve",
         [] { return std::make_unique<FloatBlock>(bezierCurve(5000, 1000)); }, newFloatBlock},
        {"float block, no keys", [] { return std::make_unique<FloatBlock>(7, 3, 0.25f, 0.75f); },
         newFloatBlock},
        {"vector block of 2",
         [] {
             // Both components are given the same span, 300 to 1000, because a vector record
             // stores start and length once for all of them.
             auto block = std::make_unique<VectorBlockImpl<2>>();
             block->setComponent(0, simpleCurve(300, 700, SimpleFloatBlock::Smoothstep));
             block->setComponent(1, bezierCurve(300, 700));
             return block;
         },
         newVectorBlock<2>},
        {"vector block of 3",
         [] {
             return std::make_unique<VectorBlockImpl<3>>(10, 20, std::array<float, 3>{0, -1, 2},
                                                         std::array<float, 3>{1, 1, 3});
         },
         newVectorBlock<3>},
        {"vector block of 4",
         [] {
             // One component gets three keys while the other three stay empty, so a reader that
             // lost its place between components would not reproduce the record.
             auto block = std::make_unique<VectorBlockImpl<4>>(
                 0, 1000, std::array<float, 4>{0, 0, 0, 0}, std::array<float, 4>{1, 1, 1, 1});
             block->setComponent(2, simpleCurve(0, 1000, SimpleFloatBlock::Linear));
             return block;
         },
         newVectorBlock<4>},
        {"int block of events",
         [] {
             auto block = std::make_unique<IntBlock>(40, 60, -5, 9, IntBlock::Events);
             auto& events = static_cast<EventBlock<IntAdapter::Point>&>(*block->inner());
             // The smallest 32-bit integer is written as a subtraction because 2147483648 does not
             // fit an int literal. Time 40 is the first time of the block and 99, below, the last,
             // since the span ends before 100.
             events.insertPoint({-2147483647 - 1, 40});
             events.insertPoint({9, 99});
             return block;
         },
         newIntBlock},
        {"int block of a float curve",
         [] {
             // The span given here is a placeholder. An int record has no start and length of its
             // own, so after setInner the span is that of the curve, 20 to 520.
             auto block = std::make_unique<IntBlock>(0, 1, 0, 0, IntBlock::FloatCurve);
             block->setInner(std::make_unique<FloatBlock>(bezierCurve(20, 500)));
             return block;
         },
         newIntBlock},
        {"bool events",
         [] {
             auto block = std::make_unique<EventBlock<BoolAdapter::Point>>(0, 1000);
             block->insertPoint({1, 0});
             block->insertPoint({0, 500});
             return block;
         },
         newBoolBlock},
        {"string events",
         [] {
             auto block = std::make_unique<EventBlock<StringPoint>>(1, 1 << 20);
             // The newline and the trailing space must survive the text encoding. They can,
             // because the byte count is written before the string and the reader need not look
             // for a line end.
             block->insertPoint({"two\nlines ", 5});
             block->insertPoint({"", 6});
             // The explicit length of 4 keeps the leading zero byte, at which a plain C string
             // would end.
             block->insertPoint({std::string("\0\x01 x", 4), 7});
             return block;
         },
         newStringBlock},
        {"enumeration events",
         [] {
             // Both values have to be in testDomain, as the fresh block checks them while reading.
             // Time 29 is the last one inside the span.
             auto block = std::make_unique<EnumBlock>(0, 30, testDomain);
             block->insertPoint({2, 0});
             block->insertPoint({7, 29});
             return block;
         },
         newEnumBlock},
    };
}

// Writes a block, reads the record into an empty block and writes that one again. Equal bytes show
// that no field was lost or altered, without comparing blocks member by member.
TEST(BlockRecords, RoundTripByteForByteInBothEncodings) {
    for (const RoundTripCase& c : roundTripCases()) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            const auto original = c.make();
            const std::string record = recordOf(*original, encoding);
            const auto copy = c.fresh();
            // An empty text means the read succeeded. The assertion stops the test here, because
            // comparing a half-read copy would add nothing.
            ASSERT_EQ(readError(*copy, record, encoding), "")
                << c.name << ", " << encodingName(encoding);
            EXPECT_EQ(recordOf(*copy, encoding), record)
                << c.name << ", " << encodingName(encoding);
            EXPECT_EQ(copy->start(), original->start()) << c.name;
            EXPECT_EQ(copy->length(), original->length()) << c.name;
        }
    }
}

// Compares against literal text because a round trip alone would still pass if writer and reader
// changed their field order together.
TEST(BlockRecords, TextLayoutOfEachKind) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TimeBlock>()> make;
        std::string text;
    };
    const Case cases[] = {
        {"float block: type, start, length, range, interpolation, count, keys",
         [] {
             auto curve = std::make_unique<SimpleFloatBlock>(100, 900, 1, -1, 1);
             // In the expected text the fields are type 0, start 100, length 900, range -1 to 1,
             // interpolation 1, one key, then its time 200 and value 0.5.
             curve->insertKey(200, 0.5f);
             return std::make_unique<FloatBlock>(std::move(curve));
         },
         "0\n100\n900\n-1\n1\n1\n1\n200\n0.5\n"},
        {"Bezier curve: count, then time, value and both handles",
         [] {
             auto curve = std::make_unique<BezierFloatBlock>(0, 10, 0, 2);
             // No handles are given, so the last four numbers of the text, -1, 0, 1 and 0, are the
             // ones insertKey fills in.
             curve->insertKey(4, 1.5f);
             return std::make_unique<FloatBlock>(std::move(curve));
         },
         "1\n0\n10\n0\n2\n1\n4\n1.5\n-1\n0\n1\n0\n"},
        {"vector block: span once, then type, range and curve per component",
         [] {
             // After the span 3 and 4, the first component reads 0, 0, 1, 2, 0: type, minimum,
             // maximum, interpolation and key count. A component made by this constructor is thus
             // a simple curve of interpolation 2 without keys.
             return std::make_unique<VectorBlockImpl<2>>(3, 4, std::array<float, 2>{0, -1},
                                                         std::array<float, 2>{1, 2});
         },
         "3\n4\n0\n0\n1\n2\n0\n0\n-1\n2\n2\n0\n"},
        {"int block: kind, range, inner record",
         [] {
             auto block = std::make_unique<IntBlock>(0, 50, -3, 3, IntBlock::Events);
             // The point is built as value, then time, but the record has the time first: 10, then
             // -2. The order of the struct members is not the order of the encoding.
             static_cast<EventBlock<IntAdapter::Point>&>(*block->inner()).insertPoint({-2, 10});
             return block;
         },
         "0\n-3\n3\n0\n50\n1\n10\n-2\n"},
        {"bool events: start, length, count, then time and value",
         [] {
             auto block = std::make_unique<EventBlock<BoolAdapter::Point>>(0, 1000);
             block->insertPoint({1, 0});
             block->insertPoint({0, 500});
             return block;
         },
         "0\n1000\n2\n0\n1\n500\n0\n"},
        {"string events",
         [] {
             // The 3 before the string in the expected text is its length in bytes.
             auto block = std::make_unique<EventBlock<StringPoint>>(0, 10);
             block->insertPoint({"a b", 1});
             return block;
         },
         "0\n10\n1\n1\n3\na b\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordOf(*c.make(), Encoding::Text), c.text) << c.name;
    }
}

TEST(BlockRecords, ReadsTheDocumentedBoolExample) {
    EventBlock<BoolAdapter::Point> block(0, 1);
    // The second point has time 500 and the value byte 7. It is stored as 1, so writing this block
    // again would not give the same text, unlike the cases of the round trip test.
    ASSERT_EQ(readError(block, "0\n1000\n2\n0\n1\n500\n7\n", Encoding::Text), "");
    EXPECT_EQ(block.start(), 0u);
    EXPECT_EQ(block.length(), 1000u);
    ASSERT_EQ(block.points().size(), 2u);
    EXPECT_EQ(block.points()[0].value, 1);
    EXPECT_EQ(block.points()[1].time, 500u);
    EXPECT_EQ(block.points()[1].value, 1) << "a byte of 7 reads as true";
}

// A binary field is one byte giving the payload size, followed by the payload with its low byte
// first. The length 2 becomes 08 02 and seven zero bytes, and 1.0f, whose bits are 3f800000,
// becomes 04 00 00 80 3f.
TEST(BlockRecords, BinaryFieldsAreSizeTagged) {
    FloatBlock block(std::make_unique<SimpleFloatBlock>(1, 2, 0, 0.0f, 1.0f));
    // The string lengths are spelled out because the literals contain zero bytes, which would
    // otherwise cut them short.
    const std::string expected = std::string("\x01\x00", 2) +               // curve type
                                 std::string("\x08\x01\0\0\0\0\0\0\0", 9) + // start
                                 std::string("\x08\x02\0\0\0\0\0\0\0", 9) + // length
                                 std::string("\x04\0\0\0\0", 5) +           // minimum
                                 std::string("\x04\0\0\x80\x3f", 5) +       // maximum
                                 std::string("\x01\x00", 2) +               // interpolation
                                 std::string("\x04\0\0\0\0", 5);            // key count
    EXPECT_EQ(recordOf(block, Encoding::Binary), expected);
}

// The fields are written through a writer, so one description yields the damaged record in both
// encodings. The error is the complete expected text.
struct ErrorCase {
    const char* name;
    BlockFactory fresh;
    std::function<void(Kyed::DemoWriter&)> fields;
    const char* error;
};

// Writes the fields shared by both curve types, with start 0 and range -1 to 1. A simple curve's
// interpolation and the key count are left to the caller.
void writeFloatHeader(Kyed::DemoWriter& w, std::uint8_t type, std::uint64_t length) {
    w.write(type);
    w.write(std::uint64_t{0});
    w.write(length);
    w.write(-1.0f);
    w.write(1.0f);
}

// Several records stop right after the bad field, such as the vector block of length 0. A reader
// that checked later would run out of data there and report a stream error instead of the expected
// text.
std::vector<ErrorCase> errorCases() {
    using W = Kyed::DemoWriter;
    // The first record has two faults, curve type 2 and length 0. Expecting the length text fixes
    // which one is reported.
    return {
        {"float block of length 0, before the type", newFloatBlock,
         [](W& w) { writeFloatHeader(w, 2, 0); }, "FloatBlock: 0 length block"},
        {"float block of curve type 2", newFloatBlock, [](W& w) { writeFloatHeader(w, 2, 10); },
         "FloatBlock: invalid type"},
        {"simple curve of interpolation 3", newFloatBlock,
         [](W& w) {
             writeFloatHeader(w, 0, 10);
             // Interpolations 0, 1 and 2 occur in the valid records above, so 3 is the first value
             // past them.
             w.write(std::uint8_t{3});
         },
         "SimpleFloatBlock: invalid curve type"},
        {"vector block of length 0", newVectorBlock<3>,
         [](W& w) {
             w.write(std::uint64_t{5});
             w.write(std::uint64_t{0});
         },
         "VectorBlock: 0 length block"},
        {"vector component of type 9", newVectorBlock<2>,
         [](W& w) {
             // The first component is complete, with type 0, range 0 to 1, interpolation 1 and no
             // keys. The bad type 9 is reached after it, which shows that later components are
             // checked too.
             w.write(std::uint64_t{5});
             w.write(std::uint64_t{10});
             w.write(std::uint8_t{0});
             w.write(0.0f);
             w.write(1.0f);
             w.write(std::uint8_t{1});
             w.write(std::uint32_t{0});
             w.write(std::uint8_t{9});
             w.write(0.0f);
             w.write(1.0f);
         },
         "VectorBlock: invalid type"},
        {"int block of kind 2", newIntBlock,
         [](W& w) {
             w.write(std::int32_t{2});
             w.write(std::int32_t{0});
             w.write(std::int32_t{1});
         },
         "IntBlock: invalid kind"},
        {"int block of kind -1", newIntBlock,
         [](W& w) {
             // The kind is a signed field, so testing just the upper bound would let -1 through.
             w.write(std::int32_t{-1});
             w.write(std::int32_t{0});
             w.write(std::int32_t{1});
         },
         "IntBlock: invalid kind"},
        {"int block over a float curve of length 0", newIntBlock,
         [](W& w) {
             // The header is valid for kind 1, the float curve. The text expected is the inner
             // block's own, so the int block must pass that error on unchanged.
             w.write(std::int32_t{1});
             w.write(std::int32_t{0});
             w.write(std::int32_t{1});
             writeFloatHeader(w, 0, 0);
         },
         "FloatBlock: 0 length block"},
        {"int block over events of length 0", newIntBlock,
         [](W& w) {
             w.write(std::int32_t{0});
             w.write(std::int32_t{0});
             w.write(std::int32_t{1});
             w.write(std::uint64_t{3});
             w.write(std::uint64_t{0});
             w.write(std::uint32_t{0});
         },
         "EventBlock: 0 length block"},
        {"bool events of length 0", newBoolBlock,
         [](W& w) {
             w.write(std::uint64_t{3});
             w.write(std::uint64_t{0});
             w.write(std::uint32_t{0});
         },
         "EventBlock: 0 length block"},
        {"string events of length 0", newStringBlock,
         [](W& w) {
             w.write(std::uint64_t{0});
             w.write(std::uint64_t{0});
             w.write(std::uint32_t{0});
         },
         "EventBlock: 0 length block"},
        {"enumeration value outside the domain", newEnumBlock,
         [](W& w) {
             // The value 3 lies between the smallest choice, 0, and the largest, 7, but is not
             // listed. A check of the bounds would accept it.
             w.write(std::uint64_t{0});
             w.write(std::uint64_t{10});
             w.write(std::uint32_t{1});
             w.write(std::uint64_t{0});
             w.write(std::int32_t{3});
         },
         "EnumPoint: value not in domain"},
        {"enumeration value of an empty domain",
         [] { return std::make_unique<EnumBlock>(0, 1, emptyDomain); },
         [](W& w) {
             w.write(std::uint64_t{0});
             w.write(std::uint64_t{10});
             w.write(std::uint32_t{1});
             w.write(std::uint64_t{0});
             // This equals the value of the end entry of emptyDomain, which must not count as a
             // match.
             w.write(std::int32_t{0});
         },
         "EnumPoint: value not in domain"},
        {"record cut short", newFloatBlock,
         [](W& w) {
             // The count promises two keys, but the data ends after the time of the first one.
             writeFloatHeader(w, 0, 10);
             w.write(std::uint8_t{1});
             w.write(std::uint32_t{2});
             w.write(std::uint64_t{1});
         },
         "stream error"},
    };
}

TEST(BlockRecords, DamagedRecordsFailWithTheirErrorText) {
    for (const ErrorCase& c : errorCases()) {
        for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            // A new block for each encoding keeps whatever a failed read left behind out of the
            // next one.
            const auto block = c.fresh();
            EXPECT_EQ(readError(*block, recordFrom(encoding, c.fields), encoding), c.error)
                << c.name << ", " << encodingName(encoding);
        }
    }
}

// A damaged count may claim far more items than the record holds. Reserving 4294967295 keys of at
// least 12 bytes, a time and a value, would take over 50 GB before the missing data was noticed.
TEST(BlockRecords, DamagedCountsReserveLittleMemory) {
    const auto hugeCount = [](Kyed::DemoWriter& w) { w.write(std::uint32_t{0xFFFFFFFFu}); };
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        SimpleFloatBlock simple(0, 10, 1, 0, 1);
        const std::string simpleRecord = recordFrom(encoding, [&](Kyed::DemoWriter& w) {
            // The curve is read without an enclosing block, so its record is just the
            // interpolation and the count.
            w.write(std::uint8_t{1});
            hugeCount(w);
        });
        EXPECT_EQ(readError(simple, simpleRecord, encoding), "stream error");
        // Capacity is what tells how much was reserved; the number of keys would be small in
        // either case.
        EXPECT_LE(simple.keys().capacity(), maxReservedRecordItems);

        BezierFloatBlock bezier(0, 10, 0, 1);
        // A Bezier curve has no interpolation field, so the count is the whole record.
        EXPECT_EQ(readError(bezier, recordFrom(encoding, hugeCount), encoding), "stream error");
        EXPECT_LE(bezier.keys().capacity(), maxReservedRecordItems);

        EventBlock<StringPoint> strings(0, 1);
        const std::string eventRecord = recordFrom(encoding, [&](Kyed::DemoWriter& w) {
            w.write(std::uint64_t{0});
            // The length must not be 0, or the read would end with the length error before the
            // huge count mattered.
            w.write(std::uint64_t{10});
            hugeCount(w);
        });
        EXPECT_EQ(readError(strings, eventRecord, encoding), "stream error");
        EXPECT_LE(strings.points().capacity(), maxReservedRecordItems);
    }
}

TEST(BlockRecords, IntBlockReadKeepsOrReplacesItsInnerBlock) {
    // A record of another kind replaces the inner block.
    IntBlock block(0, 1, -100, 100, IntBlock::Events);
    // The range -2 to 2 and the length 1000 differ from those of the receiving block, so the
    // checks below can tell that both came from the record.
    const std::string curveRecord =
        recordOf(IntBlock(std::make_unique<FloatBlock>(simpleCurve(0, 1000, 1)),
                          IntBlock::FloatCurve, -2, 2),
                 Encoding::Text);
    ASSERT_EQ(readError(block, curveRecord, Encoding::Text), "");
    EXPECT_EQ(block.kind(), IntBlock::FloatCurve);
    EXPECT_EQ(block.minimum(), -2);
    // The kind is a number and could change by itself; the cast proves that the inner object was
    // replaced as well.
    EXPECT_NE(dynamic_cast<FloatBlock*>(block.inner()), nullptr);
    EXPECT_EQ(block.length(), 1000u);

    // A record of the same kind reads into the inner block already there: its points stay first.
    IntBlock events(0, 100, -100, 100, IntBlock::Events);
    auto& inner = static_cast<EventBlock<IntAdapter::Point>&>(*events.inner());
    inner.insertPoint({5, 1});
    // The fields are kind 0, range -1 to 1, start 0, length 50, one point, then time 20 and value
    // -7. That time comes after the existing point at 1, so the two stay in order.
    const std::string eventRecord = recordFrom(Encoding::Binary, [](Kyed::DemoWriter& w) {
        w.write(std::int32_t{0});
        w.write(std::int32_t{-1});
        w.write(std::int32_t{1});
        w.write(std::uint64_t{0});
        w.write(std::uint64_t{50});
        w.write(std::uint32_t{1});
        w.write(std::uint64_t{20});
        w.write(std::int32_t{-7});
    });
    ASSERT_EQ(readError(events, eventRecord, Encoding::Binary), "");
    // The reference taken before the read is usable only if the block was kept, so this has to
    // hold before the points are looked at.
    ASSERT_EQ(events.inner(), &inner);
    ASSERT_EQ(inner.points().size(), 2u);
    EXPECT_EQ(inner.points()[0].value, 5);
    EXPECT_EQ(inner.points()[1].value, -7);
    // The points are added to, but the span is overwritten: 100 becomes 50.
    EXPECT_EQ(events.length(), 50u);
}

} // namespace

} // namespace block_records_test
