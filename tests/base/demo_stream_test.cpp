/*
 * Pins down the format that DemoWriter produces and DemoReader accepts, in its binary and its text
 * encoding. Most tests put a writer or a literal string in front of a string stream, set the same
 * mode on both sides, read the values back in the order they were written and then call check().
 * Reads of plain values and strings do not throw on bad input; the failure stays in the reader
 * until check() throws "stream error". Object references travel as small ids, which the reader
 * turns back into pointers through objects registered beforehand.
 */
#include "base/demo_reader.h"
#include "base/demo_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo_stream_test {

namespace {

using Kyed::DemoReader;
using Kyed::DemoWriter;

// Builds binary input with zero bytes inside, which a string literal converted through const char*
// would cut off. The cast keeps the low 8 bits, so 0xFF is stored as that byte whether char is
// signed or not.
std::string bytes(std::initializer_list<unsigned> values) {
    std::string result;
    for (unsigned value : values) {
        result.push_back(static_cast<char>(value));
    }
    return result;
}

// Comparing bits tells -0.0f from 0.0f, which == treats as equal.
std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Runs body and reports whether it threw std::runtime_error("stream error").
bool throwsStreamError(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::runtime_error& error) {
        // A runtime_error with another message counts as false, and an exception of another type
        // passes through and fails the calling test.
        return std::string(error.what()) == "stream error";
    }
    return false;
}

// Text output of a writer in the given mode.
std::string written(bool textMode, const std::function<void(DemoWriter&)>& body) {
    std::ostringstream out;
    DemoWriter writer(out, "");
    writer.setTextMode(textMode);
    // Needed for the "null ref" case: with ids on, a reference is a 4-byte number, while without
    // them it takes 8 bytes.
    writer.setObjectIds(true);
    body(writer);
    EXPECT_TRUE(out.good());
    return out.str();
}

// --- Encodings -----------------------------------------------------------------------------------

struct GoldenCase {
    const char* name;
    std::function<void(DemoWriter&)> write;
    // Reads one value and compares it; the caller runs check() afterwards.
    std::function<void(DemoReader&)> readAndCompare;
    // A size byte comes first, then the value with its low byte first: the 16-bit 0x1234 is 02 34
    // 12. A string is its length as a 32-bit value, then the bare characters.
    std::string binary;
    // Each value is a decimal number and a newline. A string takes two parts, its length and its
    // characters, so "ab" becomes "2\nab\n".
    std::string text;
};

// The braces and suffixes on the written values matter: the argument's type selects the write
// overload and with it the size byte. A plain 5 would not state which width is meant.
std::vector<GoldenCase> goldenCases() {
    return {
        {"u32 5", [](DemoWriter& w) { w.write(std::uint32_t{5}); },
         [](DemoReader& r) {
             // The start value differs from the expected one here and in the cases below, so a
             // read that stores nothing is noticed.
             std::uint32_t v = 0;
             r.read(v);
             EXPECT_EQ(v, 5u);
         },
         bytes({0x04, 0x05, 0x00, 0x00, 0x00}), "5\n"},
        {"f32 0.5", [](DemoWriter& w) { w.write(0.5f); },
         [](DemoReader& r) {
             float v = 0;
             r.read(v);
             EXPECT_EQ(v, 0.5f);
         },
         bytes({0x04, 0x00, 0x00, 0x00, 0x3F}), "0.5\n"},
        {"bool true", [](DemoWriter& w) { w.write(true); },
         [](DemoReader& r) {
             bool v = false;
             r.read(v);
             EXPECT_TRUE(v);
         },
         bytes({0x01, 0x01}), "1\n"},
        {"string ab", [](DemoWriter& w) { w.writeString("ab"); },
         [](DemoReader& r) {
             std::string v;
             r.readString(v);
             EXPECT_EQ(v, "ab");
         },
         bytes({0x04, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62}), "2\nab\n"},
        {"f32 0.1", [](DemoWriter& w) { w.write(0.1f); },
         [](DemoReader& r) {
             // 0.1f is not exactly a tenth. Nine significant digits, 0.100000001, are enough to
             // identify any float again, while 0.5 needs no padding.
             float v = 0;
             r.read(v);
             EXPECT_EQ(v, 0.1f);
         },
         bytes({0x04, 0xCD, 0xCC, 0xCC, 0x3D}), "0.100000001\n"},
        {"u8 200", [](DemoWriter& w) { w.write(std::uint8_t{200}); },
         [](DemoReader& r) {
             // In text an 8-bit value has to appear as the number 200, not as the single character
             // with that code, which is what a stream would print for an unsigned char.
             std::uint8_t v = 0;
             r.read(v);
             EXPECT_EQ(v, 200);
         },
         bytes({0x01, 0xC8}), "200\n"},
        {"u16 0x1234", [](DemoWriter& w) { w.write(std::uint16_t{0x1234}); },
         [](DemoReader& r) {
             std::uint16_t v = 0;
             r.read(v);
             EXPECT_EQ(v, 0x1234);
         },
         bytes({0x02, 0x34, 0x12}), "4660\n"},
        {"i32 -2", [](DemoWriter& w) { w.write(std::int32_t{-2}); },
         [](DemoReader& r) {
             std::int32_t v = 0;
             r.read(v);
             EXPECT_EQ(v, -2);
         },
         bytes({0x04, 0xFE, 0xFF, 0xFF, 0xFF}), "-2\n"},
        {"i64 -2", [](DemoWriter& w) { w.write(std::int64_t{-2}); },
         [](DemoReader& r) {
             std::int64_t v = 0;
             r.read(v);
             EXPECT_EQ(v, -2);
         },
         bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "-2\n"},
        {"u64 2^40+1", [](DemoWriter& w) { w.write(std::uint64_t{(1ull << 40) + 1}); },
         [](DemoReader& r) {
             // Bit 40 sits in the sixth value byte, so a path that narrows to 32 bits would give
             // 1.
             std::uint64_t v = 0;
             r.read(v);
             EXPECT_EQ(v, (1ull << 40) + 1);
         },
         bytes({0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}), "1099511627777\n"},
        {"null ref", [](DemoWriter& w) { w.writeRef(nullptr); },
         [](DemoReader& r) { EXPECT_EQ(r.readRef(), nullptr); },
         bytes({0x04, 0x00, 0x00, 0x00, 0x00}), "0\n"},
    };
}

TEST(DemoStream, GoldenEncodings) {
    for (const auto& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        for (bool textMode : {false, true}) {
            const std::string& expected = textMode ? golden.text : golden.binary;
            // Writer and reader are each held against the literal text, so a matching mistake in
            // both cannot cancel out as it could in a round trip.
            EXPECT_EQ(written(textMode, golden.write), expected);

            std::istringstream in(expected);
            DemoReader reader(in, "", 1);
            reader.setTextMode(textMode);
            reader.setObjectIds(true);
            golden.readAndCompare(reader);
            reader.check();
        }
    }
}

TEST(DemoStream, EveryKindRoundTripsInBothEncodings) {
    std::string allBytes;
    for (int i = 0; i < 200000; ++i) {
        // 7 and 256 share no factor, so i * 7 runs through all 256 byte values before repeating.
        // The length of 200000 also tests a long string.
        allBytes.push_back(static_cast<char>(i * 7));
    }
    // These are contents that could be mistaken for separators or terminators. The string with a
    // zero inside needs its explicit length of 9, or it would end after "zero".
    const std::vector<std::string> strings = {"",
                                              "plain",
                                              "line\nbreaks\n\n",
                                              "  \tleading blanks",
                                              "\n",
                                              std::string("zero\0byte", 9),
                                              allBytes};
    // Only the addresses are used, as two distinct objects to refer to.
    int first = 0, second = 0;

    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text" : "binary");
        std::stringstream stream;
        {
            DemoWriter writer(stream, "");
            writer.setTextMode(textMode);
            writer.setObjectIds(true);
            writer.write(false);
            writer.write(true);
            writer.write(std::uint8_t{0});
            writer.write(std::uint8_t{255});
            writer.write(std::numeric_limits<std::uint16_t>::max());
            writer.write(std::numeric_limits<std::int32_t>::min());
            writer.write(std::numeric_limits<std::int32_t>::max());
            writer.write(std::numeric_limits<std::uint32_t>::max());
            writer.write(std::numeric_limits<std::int64_t>::min());
            writer.write(std::numeric_limits<std::int64_t>::max());
            writer.write(std::numeric_limits<std::uint64_t>::max());
            writer.write(-1234.5678f);
            for (const auto& text : strings) {
                writer.writeString(text);
            }
            // Ids are given in order of first use, so first becomes 1 and second 2; the fourth
            // reference repeats id 1.
            writer.writeRef(&first);
            writer.writeRef(&second);
            writer.writeRef(nullptr);
            writer.writeRef(&first);
        }
        ASSERT_TRUE(stream.good());

        DemoReader reader(stream, "", 1);
        reader.setTextMode(textMode);
        reader.setObjectIds(true);
        // The ids have to match those the writer gave out, and the objects have to be registered
        // before the readRef calls below.
        reader.registerObject(1, &first);
        reader.registerObject(2, &second);

        bool b0 = true, b1 = false;
        std::uint8_t u8a = 1, u8b = 0;
        std::uint16_t u16 = 0;
        std::int32_t i32a = 0, i32b = 0;
        std::uint32_t u32 = 0;
        std::int64_t i64a = 0, i64b = 0;
        std::uint64_t u64 = 0;
        float f = 0;
        // In binary a value carries only its size and in text not even that, so the reads must
        // repeat the order and types of the writes exactly.
        reader.read(b0);
        reader.read(b1);
        reader.read(u8a);
        reader.read(u8b);
        reader.read(u16);
        reader.read(i32a);
        reader.read(i32b);
        reader.read(u32);
        reader.read(i64a);
        reader.read(i64b);
        reader.read(u64);
        reader.read(f);
        reader.check();
        EXPECT_FALSE(b0);
        EXPECT_TRUE(b1);
        EXPECT_EQ(u8a, 0);
        EXPECT_EQ(u8b, 255);
        EXPECT_EQ(u16, std::numeric_limits<std::uint16_t>::max());
        EXPECT_EQ(i32a, std::numeric_limits<std::int32_t>::min());
        EXPECT_EQ(i32b, std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(u32, std::numeric_limits<std::uint32_t>::max());
        EXPECT_EQ(i64a, std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(i64b, std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(u64, std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ(floatBits(f), floatBits(-1234.5678f));
        for (const auto& expected : strings) {
            // The old content has to be replaced even when the string read is empty.
            std::string text = "stale";
            reader.readString(text);
            reader.check();
            EXPECT_EQ(text, expected);
        }
        EXPECT_EQ(reader.readRef(), &first);
        EXPECT_EQ(reader.readRef(), &second);
        EXPECT_EQ(reader.readRef(), nullptr);
        EXPECT_EQ(reader.readRef(), &first);
        reader.check();
    }
}

TEST(DemoStream, TextFloatsRoundTripBitForBit) {
    // The list takes in both zeros, the extremes and subnormal values, which some parsers report
    // as out of range. 16777217 is 2^24 + 1 and already rounds to 16777216 as a float, so that is
    // the value to come back.
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            0.0f,
                            16777217.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min() / 3.0f,
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::epsilon(),
                            1e-40f,
                            123456789.0f};
    std::stringstream stream;
    {
        DemoWriter writer(stream, "");
        writer.setTextMode(true);
        for (float value : values) {
            writer.write(value);
        }
    }
    DemoReader reader(stream, "", 1);
    reader.setTextMode(true);
    for (float expected : values) {
        // 1.0f is not among the values, so a read that stores nothing cannot pass.
        float value = 1.0f;
        reader.read(value);
        reader.check();
        EXPECT_EQ(floatBits(value), floatBits(expected)) << expected;
    }
}

// --- Text extraction rules -----------------------------------------------------------------------

TEST(DemoStream, TextEightBitValuesKeepTheLowByte) {
    struct Case {
        const char* text;
        unsigned byteValue; // what a u8 reads
        bool boolValue;     // what a bool reads
    };
    // Text bytes accept numbers up to 65535 and keep the low 8 bits: 257 is 0x101 and gives 1. A
    // bool is taken from that low byte as well, so 256 reads as false although the number is not
    // zero.
    const Case cases[] = {
        {"0\n", 0, false},   {"1\n", 1, true},   {"2\n", 2, true},       {"255\n", 255, true},
        {"256\n", 0, false}, {"257\n", 1, true}, {"65535\n", 255, true}, {"  \n\t 7", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is doubled so that one stream supplies the u8 first and the bool second.
        // Leading blanks are skipped both times.
        std::istringstream in(std::string(c.text) + c.text);
        DemoReader reader(in, "", 1);
        reader.setTextMode(true);
        std::uint8_t byte = 99;
        bool flag = !c.boolValue;
        reader.read(byte);
        reader.read(flag);
        reader.check();
        EXPECT_EQ(byte, c.byteValue);
        EXPECT_EQ(flag, c.boolValue);
    }
}

TEST(DemoStream, TextValuesOutOfRangeOrMalformedFail) {
    // Most numbers here lie just one past the limit of their type. For u8 the limit is that of 16
    // bits, so 65536 fails where 65535 still passes in the test above. The other inputs are no
    // number, a float too large, a string without a valid length and an empty stream.
    const std::vector<std::pair<const char*, std::function<void(DemoReader&)>>> cases = {
        {"65536",
         [](DemoReader& r) {
             std::uint8_t v;
             r.read(v);
         }},
        {"65536",
         [](DemoReader& r) {
             std::uint16_t v;
             r.read(v);
         }},
        {"2147483648",
         [](DemoReader& r) {
             std::int32_t v;
             r.read(v);
         }},
        {"-2147483649",
         [](DemoReader& r) {
             std::int32_t v;
             r.read(v);
         }},
        {"4294967296",
         [](DemoReader& r) {
             std::uint32_t v;
             r.read(v);
         }},
        {"9223372036854775808",
         [](DemoReader& r) {
             std::int64_t v;
             r.read(v);
         }},
        {"abc",
         [](DemoReader& r) {
             std::uint32_t v;
             r.read(v);
         }},
        {"1e99",
         [](DemoReader& r) {
             float v;
             r.read(v);
         }},
        {"x",
         [](DemoReader& r) {
             std::string v;
             r.readString(v);
         }},
        {"",
         [](DemoReader& r) {
             bool v;
             r.read(v);
         }},
    };
    for (const auto& [text, read] : cases) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        DemoReader reader(in, "", 1);
        reader.setTextMode(true);
        // Called outside throwsStreamError on purpose: the read itself must return normally, and
        // only check() may throw.
        read(reader);
        EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
    }
}

TEST(DemoStream, TextStringsConsumeExactlyOneSeparator) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // The length counts characters, newlines included: "\na\nb\n" is 5. Just one character after
    // the length is dropped, so blanks or newlines beyond it belong to the string.
    const Case cases[] = {
        {"leading blanks", "4\n  ab\n", "  ab"},
        {"newlines inside", "5\n\na\nb\n\n", "\na\nb\n"},
        {"blanks before length", " \n 3\nxyz\n", "xyz"},
        // With CR LF line ends the consumed separator is the CR: the string starts with the LF.
        {"crlf", "3\r\nab\r\n", "\nab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 17 shows where the reader stopped: a string read one character too long or too short
        // would damage this number or leave text in front of it. The newline after the string is
        // skipped as a blank before the number.
        std::istringstream in(c.input + "17\n");
        DemoReader reader(in, "", 1);
        reader.setTextMode(true);
        std::string text;
        std::uint32_t after = 0;
        reader.readString(text);
        reader.read(after);
        reader.check();
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(after, 17u);
    }
}

// The stream's own locale must not leak into the numbers: '.' as decimal point, no grouping.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: used by mistake, this locale would print 1234567 as "1.234.567".
    std::string do_grouping() const override { return "\3"; }
};

TEST(DemoStream, NumbersUseTheClassicLocaleWhateverTheStreamHas) {
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete.
    const std::locale commaLocale(std::locale::classic(), new CommaNumbers);
    std::stringstream stream;
    stream.imbue(commaLocale);
    {
        DemoWriter writer(stream, "");
        writer.setTextMode(true);
        writer.write(1234.5f);
        writer.write(std::uint32_t{1234567});
    }
    EXPECT_EQ(stream.str(), "1234.5\n1234567\n");
    // The writer has to leave the caller's stream with the locale it had. It also means the reader
    // below starts from a stream that still uses commas.
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(stream.getloc()).decimal_point(), ',');

    DemoReader reader(stream, "", 1);
    reader.setTextMode(true);
    float f = 0;
    std::uint32_t u = 0;
    reader.read(f);
    reader.read(u);
    reader.check();
    EXPECT_EQ(f, 1234.5f);
    EXPECT_EQ(u, 1234567u);
}

// --- Damaged and truncated streams ---------------------------------------------------------------

TEST(DemoStream, BinaryWrongSizeByteFails) {
    // Eight bytes do follow the size byte, so the data is not short: the read fails because a u32
    // demands size 4.
    std::istringstream in(bytes({0x08, 0x05, 0, 0, 0, 0, 0, 0, 0}));
    DemoReader reader(in, "", 1);
    std::uint32_t value = 0;
    reader.read(value);
    EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
}

TEST(DemoStream, EndOfFileAfterLastValuePassesButOneMoreReadFails) {
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text" : "binary");
        // The text has no final newline, so parsing "5" already runs into the end of the stream.
        // That must not count as an error while the value is complete; only the next read, which
        // finds nothing, does.
        std::istringstream in(textMode ? std::string("5") : bytes({0x04, 0x05, 0, 0, 0}));
        DemoReader reader(in, "", 1);
        reader.setTextMode(textMode);
        std::uint32_t value = 0;
        reader.read(value);
        reader.check();
        EXPECT_EQ(value, 5u);
        reader.read(value);
        EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
    }
}

TEST(DemoStream, TruncatedStringsKeepWhatArrivedWithoutLargeAllocations) {
    struct Case {
        const char* name;
        bool textMode;
        std::string input;
        std::string expected;
    };
    // The first two announce 4294967295 characters and supply three. The characters that did
    // arrive are kept, even though check() then throws.
    const Case cases[] = {
        {"binary huge length", false, bytes({0x04, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc", "abc"},
        {"text huge length", true, "4294967295\nabc", "abc"},
        {"binary short", false, bytes({0x04, 0x05, 0, 0, 0}) + "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        DemoReader reader(in, "", 1);
        reader.setTextMode(c.textMode);
        std::string text;
        reader.readString(text);
        EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
        EXPECT_EQ(text, c.expected);
        // The capacity may not exceed 1 MiB, which rules out reserving the announced length up
        // front; memory has to grow with the data that really arrives.
        EXPECT_LE(text.capacity(), 1u << 20);
    }
}

TEST(DemoStream, FailedStringLengthLeavesTheDestinationUnchanged) {
    for (bool textMode : {false, true}) {
        // Both inputs fail in the length itself, "x" as no number and 0x08 as the wrong size.
        // Unlike a string cut short after a valid length, this must not touch the destination.
        std::istringstream in(textMode ? "x" : bytes({0x08, 0x01}));
        DemoReader reader(in, "", 1);
        reader.setTextMode(textMode);
        std::string text = "kept";
        reader.readString(text);
        EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
        EXPECT_EQ(text, "kept");
    }
}

// --- Object references ---------------------------------------------------------------------------

TEST(DemoStream, WriterGivesIdsInOrderOfFirstUse) {
    int a = 0, b = 0, c = 0;
    std::ostringstream out;
    DemoWriter writer(out, "");
    writer.setTextMode(true);
    writer.setObjectIds(true);
    EXPECT_EQ(writer.version(), 1u);
    EXPECT_TRUE(writer.hasObjectId(nullptr));
    // Asking must not hand out an id; otherwise a would take 1 here and b would be written as 2
    // below.
    EXPECT_FALSE(writer.hasObjectId(&a));
    writer.writeRef(&b);
    // objectId does assign an id on first use, but writes nothing. So a holds 2 before it is
    // written, c gets 3, and the output is 1, 1, 0, 3, 2.
    EXPECT_EQ(writer.objectId(&a), 2u);
    writer.writeRef(&b);
    writer.writeRef(nullptr);
    writer.writeRef(&c);
    writer.writeRef(&a);
    EXPECT_TRUE(writer.hasObjectId(&a));
    EXPECT_EQ(writer.objectId(nullptr), 0u);
    EXPECT_EQ(out.str(), "1\n1\n0\n3\n2\n");
}

TEST(DemoStream, ReaderMapsIdsToRegisteredObjects) {
    int a = 0, b = 0;
    // 9 is an id that no object is registered for.
    std::istringstream in("0\n1\n2\n9\n1\n");
    DemoReader reader(in, "", 0);
    reader.setTextMode(true);
    reader.setObjectIds(true);
    reader.registerObject(1, &a);
    reader.registerObject(2, &a);
    reader.registerObject(2, &b); // replaces
    reader.registerObject(0, &a); // id 0 stays null
    EXPECT_EQ(reader.findObject(0), nullptr);
    EXPECT_EQ(reader.findObject(7), nullptr);
    EXPECT_EQ(reader.readRef(), nullptr);
    EXPECT_EQ(reader.readRef(), &a);
    EXPECT_EQ(reader.readRef(), &b);
    // An unknown id reads as null and is no stream error, as the check() that follows confirms. A
    // null reference alone therefore does not tell a damaged stream from a missing object.
    EXPECT_EQ(reader.readRef(), nullptr);
    reader.check();
    EXPECT_EQ(reader.readRef(), &a);
    EXPECT_EQ(reader.readRef(), nullptr); // past the end
    EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
}

TEST(DemoStream, ReferencesWithoutObjectIdsAreNeverReadAsPointers) {
    int object = 0;
    std::stringstream stream;
    {
        DemoWriter writer(stream, "");
        writer.writeRef(&object);
    }
    // One size byte and eight value bytes, against five bytes in total when ids are on.
    EXPECT_EQ(stream.str().size(), 9u);
    EXPECT_EQ(stream.str()[0], 0x08);

    DemoReader reader(stream, "", 1);
    // Unlike the other reads, readRef throws at once here. The reader also stays failed, so a
    // later check() throws again.
    EXPECT_TRUE(throwsStreamError([&] { reader.readRef(); }));
    EXPECT_TRUE(throwsStreamError([&] { reader.check(); }));
}

// --- Version and file names ----------------------------------------------------------------------

TEST(DemoStream, VersionAndFileNames) {
    // The stream stays empty, since versions and paths are handled without reading from it.
    std::istringstream in;
    DemoReader reader(in, "/data/project", 0);
    // The reader's version is the constructor's third argument until setVersion replaces it.
    EXPECT_EQ(reader.version(), 0);
    reader.setVersion(3);
    EXPECT_EQ(reader.version(), 3);
    EXPECT_EQ(reader.resolvePath("tex/a.png"), "/data/project/tex/a.png");
    EXPECT_EQ(reader.resolvePath("/abs/a.png"), "/abs/a.png");
    EXPECT_EQ(reader.relativePath("/data/project/tex/a.png"), "tex/a.png");

    std::ostringstream out;
    DemoWriter writer(out, "/data/project");
    EXPECT_EQ(writer.relativePath("/data/project/tex/a.png"), "tex/a.png");
    // A path outside the base directory stays as it is, just as resolvePath leaves an absolute
    // path alone.
    EXPECT_EQ(writer.relativePath("/elsewhere/a.png"), "/elsewhere/a.png");
    EXPECT_EQ(writer.resolvePath("tex/a.png"), "/data/project/tex/a.png");
}

} // namespace

} // namespace demo_stream_test
