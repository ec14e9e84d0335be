// Reads arbitrary bytes as a node record, followed by one stored time block. Input layout:
//   byte 0: bit 0 selects the text encoding, bit 1 a stream of version 0 (no name field); bits 2
//           to 7 are the stored property index handed to readBlock;
//   bytes 1 and 2: the node, as a u16 k with byte 1 the low byte: 0 a node of this target's own,
//           with inputs, static and dynamic properties and class data; k > 0 a node of the
//           registered key number k - 1 (counted round the keys of every node family), so that
//           every family's own record reading is searched;
//   the rest: the node record, then a block record.
// A record that reads must write back and read back to the same bytes; damaged records and
// refused block indices must end in std::runtime_error, never in a fault, a hang or an unbounded
// allocation. There is no GL context: the target poses as the reference driver for what
// properties and nodes ask.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/reference_driver.h"
#include "tests/effect/kym/nodes/kym_lamp_records.h"
#include "tests/effect/kym/nodes/kym_matrix_records.h"
#include "tests/effect/kym/nodes/kym_veld_records.h"
#include "tests/effect/nodes/generators/hex_field_records.h"
#include "tests/effect/nodes/light/variance_light_layouts.h"
#include "tests/fuzz/corpus_directory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Kyed::Effect;

struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

using FuzzNodeBase =
    NodeImpl<DrawSource, InputTypes<DrawSink, SinkImpl<StreamType_draw, DrawSource>>,
             StaticPropTypes<StringPropImpl<U<0>>, IntPropImpl<U<1>>>,
             DynamicPropTypes<FloatPropImpl<U<2>>, BoundedFloatPropImpl<U<3>>, BoolPropImpl<U<4>>,
                              VectorPropImpl<U<5>, 3>>>;

// Class data: a counted list of u32 values in version 1 and later, one u16 in version 0.
class FuzzNode : public FuzzNodeBase {
public:
    FuzzNode() {
        typedInput<0>()->configure("draw", 0, 0, 1);
        typedInput<1>()->configure("one", 1, 1, 1);
        typedStaticProp<0>()->init("text", "t");
        typedStaticProp<1>()->init("count", 3);
        typedDynamicProp<0>()->init("float", 0.5f);
        typedDynamicProp<1>()->init("bounded", -1.0f, 1.0f, 0.0f);
        typedDynamicProp<2>()->init("flag", false);
        typedDynamicProp<3>()->init("vector", 0.25f);
    }

    const char* label() const override { return "fuzz"; }
    std::uint16_t formatVersion() const override { return version_; }

    void writeData(Kyed::DemoWriter& writer) override {
        if (version_ == 0) {
            writer.write(old_);
            return;
        }
        writer.write(static_cast<std::uint32_t>(values_.size()));
        for (std::uint32_t value : values_)
            writer.write(value);
    }

    void readData(Kyed::DemoReader& reader, std::uint16_t version) override {
        version_ = version;
        if (version == 0) {
            reader.read(old_);
            reader.check();
            return;
        }
        std::uint32_t count = 0;
        reader.read(count);
        reader.check();
        values_.clear();
        // Values arrive one by one: a damaged count ends at the end of the stream.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t value = 0;
            reader.read(value);
            reader.check();
            values_.push_back(value);
        }
    }

    // Stored index 9 of version 0 records is the bounded float; 10 no longer exists (its block
    // is read and dropped).
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override {
        if (version == 0 && storedIndex == 9)
            return FuzzNodeBase::createBlock(1, version, block);
        if (version == 0 && storedIndex == 10) {
            block = dynamicProp(2)->newBlock(0, 1);
            return -1;
        }
        return FuzzNodeBase::createBlock(storedIndex, version, block);
    }

private:
    std::uint16_t version_ = 1;
    std::uint16_t old_ = 0;
    std::vector<std::uint32_t> values_;
};

struct Mode {
    bool text;
    int streamVersion;
};

// The node's record; with a version given, its current data and props under that format version
// instead, a start for the search of the older layouts the node still reads.
std::string writeRecord(Node& node, bool text, int version = -1) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        if (version < 0) {
            node.writeHeader(writer);
        } else {
            writer.writeString("");
            writer.write(static_cast<std::uint16_t>(version));
            node.writeData(writer);
            node.writeProps(writer);
        }
    }
    return out.str();
}

void readRecord(Node& node, const std::string& record, Mode mode) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", mode.streamVersion);
    reader.setTextMode(mode.text);
    node.readHeader(reader);
}

// The name field that a version-0 stream leaves out.
std::string emptyNameField(bool text) {
    return text ? std::string("0\n\n") : std::string("\x04\x00\x00\x00\x00", 5);
}

const NodeRegistry& registry() {
    static const std::unique_ptr<NodeRegistry> filled = [] {
        auto made = std::make_unique<NodeRegistry>();
        registerAllNodes(*made);
        return made;
    }();
    return *filled;
}

// A new node as pick says.
std::unique_ptr<Node> makeNode(std::uint16_t pick) {
    if (pick == 0)
        return std::make_unique<FuzzNode>();
    const std::vector<std::string>& keys = registry().keys();
    return registry().create(keys[(pick - 1u) % keys.size()]);
}

// Seeds per node in both encodings: its new record, and its props under each older format
// version, so that the search starts inside every family's records, the older layouts included
// (the hex field's, the model lamps', the path-bending model nodes', the variance lights' and
// the model object matrix's in their own layouts).
void writeSeeds(const std::string& directory) {
    const std::size_t picks = std::min<std::size_t>(registry().keys().size() + 1, 0x10000);
    for (std::size_t pick = 0; pick < picks; ++pick) {
        for (bool text : {false, true}) {
            const std::unique_ptr<Node> node = makeNode(static_cast<std::uint16_t>(pick));
            const std::string name =
                directory + "/seed-" + std::to_string(pick) + (text ? "-text" : "");
            const std::string head{char(text ? 1 : 0), char(pick & 0xff), char(pick >> 8)};
            std::ofstream(name, std::ios::binary) << head << writeRecord(*node, text);
            for (int version = 0; version < node->formatVersion(); ++version)
                std::ofstream(name + "-v" + std::to_string(version), std::ios::binary)
                    << head << writeRecord(*node, text, version);
            // The hex field's older records hold props the current layout lacks.
            if (auto* field = dynamic_cast<HexFieldNode*>(node.get())) {
                for (std::uint16_t version = 0; version < field->formatVersion(); ++version)
                    std::ofstream(name + "-legacy" + std::to_string(version), std::ios::binary)
                        << head << HexFieldRecords::legacyRecord(*field, version, text);
            }
            const bool lamp = dynamic_cast<KymLightNode*>(node.get()) != nullptr;
            if (lamp || dynamic_cast<KymShadowMapLightNode*>(node.get()) != nullptr) {
                for (std::uint16_t version = 0; version < node->formatVersion(); ++version)
                    std::ofstream(name + "-legacy" + std::to_string(version), std::ios::binary)
                        << head << KymLampRecords::legacyRecord(*node, !lamp, version, text);
            }
            if (dynamic_cast<KymVeldBonesNode*>(node.get()) != nullptr ||
                dynamic_cast<KymVeldWarpNode*>(node.get()) != nullptr) {
                for (std::uint16_t version = 0; version < node->formatVersion(); ++version)
                    std::ofstream(name + "-legacy" + std::to_string(version), std::ios::binary)
                        << head << KymVeldRecords::legacyRecord(*node, version, text);
            }
            // The variance lights' older records (the point light's tuning among its static values).
            for (const VarianceLightLayouts::Layout& layout : VarianceLightLayouts::layouts()) {
                if (layout.key != std::string(node->typeKey()))
                    continue;
                std::ostringstream out;
                {
                    Kyed::DemoWriter writer(out, "");
                    writer.setTextMode(text);
                    VarianceLightLayouts::writeLayout(layout, *node, writer);
                }
                std::ofstream(name + "-legacy" + std::to_string(layout.version), std::ios::binary)
                    << head << out.str();
            }
            if (auto* object = dynamic_cast<KymObjectMatrixNode*>(node.get())) {
                for (std::uint16_t version = 0; version < object->formatVersion(); ++version)
                    std::ofstream(name + "-legacy" + std::to_string(version), std::ios::binary)
                        << head << KymMatrixRecords::legacyObjectRecord(*object, version, text);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static const Ky::ReferenceDriverPose referenceDriver;
    if (const auto directory = FuzzSupport::corpusDirectory(*argc, *argv))
        writeSeeds(*directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const Mode mode{(data[0] & 1) != 0, (data[0] & 2) != 0 ? 0 : 1};
    const std::uint32_t blockIndex = data[0] >> 2;
    const auto pick = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const std::string input(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::unique_ptr<Node> made = makeNode(pick);
    Node& node = *made;
    std::istringstream in(input);
    Kyed::DemoReader reader(in, "", mode.streamVersion);
    reader.setTextMode(mode.text);
    try {
        node.readHeader(reader);
    } catch (const std::runtime_error&) {
        return 0;
    }

    // A record that read writes back and reads back to the same bytes.
    std::string written = writeRecord(node, mode.text);
    if (mode.streamVersion == 0) {
        const std::string nameField = emptyNameField(mode.text);
        if (written.compare(0, nameField.size(), nameField) != 0)
            __builtin_trap();
        written.erase(0, nameField.size());
    }
    // Read back by a node of the key the record is saved under: a node made under an older key
    // may save the current form, which only the current key's node reads.
    std::unique_ptr<Node> again = pick != 0 ? registry().create(node.typeKey()) : nullptr;
    if (!again)
        again = makeNode(pick);
    try {
        readRecord(*again, written, mode);
    } catch (const std::runtime_error&) {
        __builtin_trap();
    }
    std::string rewritten = writeRecord(*again, mode.text);
    if (mode.streamVersion == 0)
        rewritten.erase(0, emptyNameField(mode.text).size());
    if (rewritten != written)
        __builtin_trap();

    // Then one stored block of the property named by the mode byte.
    std::unique_ptr<TimeBlock> block;
    try {
        const std::int32_t index = node.readBlock(reader, blockIndex, 0, block);
        if (index < 0) {
            if (block)
                __builtin_trap();
        } else if (static_cast<std::uint32_t>(index) >= node.dynamicPropCount()) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
        if (block)
            __builtin_trap();
    }
    return 0;
}
