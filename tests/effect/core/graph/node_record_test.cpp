/*
 * Checks the exact bytes a node writes and reads in the text and the binary encoding, and how a
 * node answers the stored index of a time block. The expected records are spelled out by hand;
 * tests compare the writer's output with them, then feed whole, shortened or nameless records back
 * through a reader. The block tests write one block made by a property and hand the stored index
 * and the format version to the node as arguments, because the block's own record holds neither.
 * Nodes and streams are made inside each test, so the tests share only constant strings.
 */
#include "tests/effect/core/node_test_support.h"

#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/time_block.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace node_record_test {

using namespace NodeTest;

namespace {

// Takes ints so that values above 127, such as 0xfb, can stand in a braced list without a
// narrowing error. Zero bytes are kept as well, since they are appended one at a time.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// The record of a RecordNode named "alpha" with its initial values, format version 2, data 7.
const std::string textRecord = "5\nalpha\n"
                               "2\n"
                               "7\n"
                               "5\nhello\n"
                               "-5\n"
                               "0.5\n-100\n100\n"
                               "1\n";

// Every value has its size in front: 4 for the 32-bit ones, 2 for the version, 1 for the bool. A
// string is its tagged length followed by the bare characters. Multi-byte values start with the
// low byte, so -100, which is 0xc2c80000 as a float, ends up as 0, 0, 0xc8, 0xc2.
const std::string binaryRecord = bytes({4, 5, 0, 0, 0}) + "alpha" +   // name
                                 bytes({2, 2, 0}) +                   // format version
                                 bytes({4, 7, 0, 0, 0}) +             // class data
                                 bytes({4, 5, 0, 0, 0}) + "hello" +   // string
                                 bytes({4, 0xfb, 0xff, 0xff, 0xff}) + // int -5
                                 bytes({4, 0, 0, 0, 0x3f}) +          // 0.5
                                 bytes({4, 0, 0, 0xc8, 0xc2}) +       // -100
                                 bytes({4, 0, 0, 0xc8, 0x42}) +       // 100
                                 bytes({1, 1});                       // bool

// The name field as a writer puts it before the rest.
std::string nameField(const std::string& name, Encoding encoding) {
    // Tests use its size to find where the name ends. For "alpha" that is 8 characters in text
    // ("5\nalpha\n") and 10 bytes in binary (five for the tagged length, five for the letters).
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) { writer.writeString(name); });
}

class NodeRecord : public ::testing::TestWithParam<Encoding> {
protected:
    Encoding encoding() const { return GetParam(); }
    const std::string& golden() const {
        return encoding() == Encoding::Text ? textRecord : binaryRecord;
    }
};

TEST_P(NodeRecord, WritesTheRecordFieldByField) {
    RecordNode node;
    node.setName("alpha");
    EXPECT_EQ(nodeRecord(node, encoding()), golden());
}

TEST_P(NodeRecord, ReadsTheRecordAndWritesItBackByteForByte) {
    // Every field gets a value other than its initial one, so a field lost on reading would show.
    // -3.25 is exact in binary floating point, which allows the plain comparison further down.
    RecordNode changed;
    changed.setName("beta");
    changed.data = 123456;
    changed.title().setValue("changed title");
    changed.count().setValue(-77);
    changed.speed().setValue(-3.25f);
    changed.on().setValue(false);
    // Writing again what was read must give the same bytes. That alone would not tell whether each
    // value reached its own property, so the fields are also checked one by one after the loop.
    for (const std::string& record : {golden(), nodeRecord(changed, encoding())}) {
        RecordNode node;
        readNodeRecord(node, record, encoding(), 1);
        EXPECT_EQ(nodeRecord(node, encoding()), record);
    }
    RecordNode node;
    readNodeRecord(node, nodeRecord(changed, encoding()), encoding(), 1);
    EXPECT_STREQ(node.name(), "beta");
    EXPECT_EQ(node.data, 123456u);
    EXPECT_EQ(node.title().value(), "changed title");
    EXPECT_EQ(node.count().value(), -77);
    EXPECT_EQ(node.speed().value(), -3.25f);
    EXPECT_FALSE(node.on().value());
    // This is the class's format version from inside the record, not the 1 handed to
    // readNodeRecord.
    EXPECT_EQ(node.versionRead, 2);
}

TEST_P(NodeRecord, VersionZeroStreamsHoldNoName) {
    // The writer always writes a name; a version-0 stream is the same record without it.
    const std::string versionZero = golden().substr(nameField("alpha", encoding()).size());
    RecordNode node;
    readNodeRecord(node, versionZero, encoding(), 0);
    // With no name in the stream the node falls back to its label, "record".
    EXPECT_STREQ(node.name(), "record");
    EXPECT_EQ(node.versionRead, 2);
    // Written back, the record gains an empty name: "0\n\n" in text, the bytes 4, 0, 0, 0, 0 in
    // binary.
    EXPECT_EQ(nodeRecord(node, encoding()), nameField("", encoding()) + versionZero);
}

TEST_P(NodeRecord, ANodeWithoutANameOfItsOwnWritesTheEmptyName) {
    RecordNode node;
    Node& base = node;
    // EXPECT_EQ on two C strings compares addresses; EXPECT_STREQ would compare only the text.
    EXPECT_EQ(base.name(), base.label()); // the very same pointer
    const std::string record = nodeRecord(node, encoding());
    EXPECT_EQ(record.substr(0, nameField("", encoding()).size()), nameField("", encoding()));

    // An empty name read back leaves the node unnamed; a name does not get cleared by it.
    RecordNode named;
    named.setName("kept");
    readNodeRecord(named, record, encoding(), 1);
    EXPECT_STREQ(named.name(), "kept");
    RecordNode unnamed;
    readNodeRecord(unnamed, record, encoding(), 1);
    EXPECT_STREQ(unnamed.name(), "record");
    // The fallback "record" must not be written as if it were a real name, or a read and a write
    // would change the file.
    EXPECT_EQ(nodeRecord(unnamed, encoding()), record);
}

TEST_P(NodeRecord, HandsTheStoredVersionToTheClass) {
    RecordNode old;
    // Differs from the 2 a RecordNode writes by itself, so the 9 seen below can only have come
    // from the stream.
    old.currentVersion = 9;
    RecordNode node;
    readNodeRecord(node, nodeRecord(old, encoding()), encoding(), 1);
    EXPECT_EQ(node.versionRead, 9);
}

TEST_P(NodeRecord, EveryTruncationFailsWithAStreamError) {
    // Runs from the empty record to one byte short of the full one. In binary even the last cut
    // must fail, because the size byte of the bool then has no value after it.
    for (std::size_t length = 0; length < golden().size(); ++length) {
        // The last text field may be cut in its final newline and still read.
        if (encoding() == Encoding::Text && length + 1 == golden().size())
            continue;
        // A fresh node for each length keeps values set by an earlier failed read out of the next
        // one.
        RecordNode node;
        EXPECT_THROW(readNodeRecord(node, golden().substr(0, length), encoding(), 1),
                     std::runtime_error)
            << "length " << length;
    }
}

// Runs each NodeRecord test once per encoding. The lambda's result becomes part of the test name,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothEncodings, NodeRecord,
                         ::testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return std::string(encodingName(info.param)); });

TEST(NodeRecordVersion, TextIsDecimalAndBinaryIsSizeTaggedLittleEndian) {
    // 0x1234 is 4660 in decimal. Its two bytes differ, so a swapped byte order would show. The
    // empty name comes first in both records.
    struct Versioned : DrawNode {
        std::uint16_t formatVersion() const override { return 0x1234; }
    } versioned;
    EXPECT_EQ(nodeRecord(versioned, Encoding::Text), "0\n\n4660\n");
    EXPECT_EQ(nodeRecord(versioned, Encoding::Binary), bytes({4, 0, 0, 0, 0, 2, 0x34, 0x12}));
}

// ---- Time blocks of dynamic properties ----

std::string blockRecord(Kyed::Effect::DynamicProperty& property, Encoding encoding) {
    auto block = property.newBlock(100, 50);
    return recordOf(*block, encoding);
}

// Maps stored index 5 of format version 0 to the current index 0, refuses stored index 6 after
// making a block for it (its data is read and dropped), and keeps the default for the rest.
class RemappingNode : public RecordNode {
public:
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override {
        // Holds for version 0 only; in any other version index 5 goes on to the default unchanged.
        if (version == 0 && storedIndex == 5)
            return RecordNode::createBlock(0, version, block);
        if (storedIndex == 6) {
            // The block must be of the kind that was stored, since it decides how much of the
            // stream is read. Property 0 is the float property whose blocks the tests write.
            block = dynamicProp(0)->newBlock(0, 1);
            return -1;
        }
        if (storedIndex == 7)
            return 2; // a mapping to a property the node does not have
        return RecordNode::createBlock(storedIndex, version, block);
    }
};

// What is left in the stream after a read, blanks between values skipped.
std::string restOf(std::istream& in) {
    // The read before may have left the end or fail flag set, and then nothing more could be
    // extracted.
    in.clear();
    in >> std::ws;
    std::string rest;
    // With a zero byte as the delimiter, getline runs over newlines to the end of the stream.
    std::getline(in, rest, '\0');
    return rest;
}

struct BlockRead {
    std::int32_t index;
    std::unique_ptr<TimeBlock> block;
    std::string rest;
};

BlockRead readBlockFrom(Node& node, const std::string& record, std::uint32_t storedIndex,
                        std::uint16_t version, Encoding encoding) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    // Has to come before the read, as the constructor is not told the encoding.
    reader.setTextMode(encoding == Encoding::Text);
    BlockRead result{};
    result.index = node.readBlock(reader, storedIndex, version, result.block);
    result.rest = restOf(in);
    return result;
}

class NodeBlocks : public ::testing::TestWithParam<Encoding> {};

TEST_P(NodeBlocks, ReadsABlockOfTheStoredProperty) {
    RecordNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    // The appended "rest" shows whether the read stops exactly at the end of the block.
    BlockRead read = readBlockFrom(node, record + "rest", 0, 0, GetParam());
    EXPECT_EQ(read.index, 0);
    ASSERT_NE(read.block, nullptr);
    EXPECT_EQ(read.block->start(), 100u);
    EXPECT_EQ(read.block->length(), 50u);
    EXPECT_TRUE(node.speed().acceptsBlock(read.block.get()));
    EXPECT_EQ(read.rest, "rest");
}

TEST_P(NodeBlocks, AnIndexBeyondThePropertiesFailsWithoutConsumingAnything) {
    RecordNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    // The node has properties 0 and 1, so 2 is the first bad index. The last two turn negative as
    // std::int32_t; 0xffffffff becomes -1, the very answer that means a refused index, and must
    // still fail here.
    for (std::uint32_t index : {2u, 3u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
        std::istringstream in(record);
        Kyed::DemoReader reader(in, "", 1);
        reader.setTextMode(GetParam() == Encoding::Text);
        std::unique_ptr<TimeBlock> block;
        try {
            node.readBlock(reader, index, 0, block);
            ADD_FAILURE() << "index " << index << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "stream error");
        }
        EXPECT_EQ(block, nullptr);
        // Position 0 also shows that the stream has not failed, because tellg would then answer
        // -1.
        EXPECT_EQ(in.tellg(), std::streampos(0));
    }
}

TEST_P(NodeBlocks, AnOverrideMapsOldIndices) {
    RemappingNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    BlockRead read = readBlockFrom(node, record, 5, 0, GetParam());
    EXPECT_EQ(read.index, 0);
    ASSERT_NE(read.block, nullptr);
    EXPECT_EQ(read.block->start(), 100u);
}

TEST_P(NodeBlocks, ARefusedIndexStillConsumesTheBlocksData) {
    RemappingNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    // The pointer starts out filled, so that an overwrite or a reset by the refused read can be
    // seen.
    std::unique_ptr<TimeBlock> kept = std::make_unique<FloatBlock>(1, 2, -1.0f, 1.0f);
    TimeBlock* before = kept.get();
    std::istringstream in(record + "rest");
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(GetParam() == Encoding::Text);
    EXPECT_EQ(node.readBlock(reader, 6, 0, kept), -1);
    EXPECT_EQ(kept.get(), before); // the out pointer is not written
    EXPECT_EQ(restOf(in), "rest");
}

TEST_P(NodeBlocks, AnOverridesMappingBeyondThePropertiesFails) {
    RemappingNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    std::unique_ptr<TimeBlock> block;
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(GetParam() == Encoding::Text);
    // The override answers 2 without making a block, so readBlock has to check the mapped index
    // too, not just the stored one.
    EXPECT_THROW(node.readBlock(reader, 7, 0, block), std::runtime_error);
    EXPECT_EQ(block, nullptr);
}

TEST_P(NodeBlocks, ADamagedBlockFailsAndKeepsNothing) {
    RecordNode node;
    const std::string record = blockRecord(node.speed(), GetParam());
    std::unique_ptr<TimeBlock> block;
    std::istringstream in(record.substr(0, record.size() / 2));
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(GetParam() == Encoding::Text);
    EXPECT_THROW(node.readBlock(reader, 0, 0, block), std::runtime_error);
    // Property 0 exists and the failure comes in the middle of the data; the half-read block must
    // not reach the caller.
    EXPECT_EQ(block, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, NodeBlocks,
                         ::testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return std::string(encodingName(info.param)); });

TEST(NodeCreateBlock, MakesAnEmptyBlockOfTheProperty) {
    RecordNode node;
    std::unique_ptr<TimeBlock> block;
    // Called directly, without a stream: index 1 is the bool property, and its new block starts at
    // 0 with length 1.
    EXPECT_EQ(node.createBlock(1, 0, block), 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->start(), 0u);
    EXPECT_EQ(block->length(), 1u);
    EXPECT_TRUE(node.on().acceptsBlock(block.get()));
    EXPECT_FALSE(node.speed().acceptsBlock(block.get()));
}

} // namespace

} // namespace node_record_test
