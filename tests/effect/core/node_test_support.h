/*
 * Supplies small concrete nodes and helpers that turn the record of a node or property into a
 * string, and load a node from one. DrawNode can be chained through its growing input and logs its
 * hook calls into a vector owned by the test, while the colour and texture nodes answer with a
 * stored value. RecordNode holds the state that nodeRecord writes and readNodeRecord loads; both
 * switch object ids on and must be given the same encoding. PinnedClock replaces the global
 * stampClock for its lifetime and then puts the former one back.
 */
#pragma once
// Test support for the node model: small node classes of several Source types, a node class with
// inputs, static and dynamic properties and class data for the record, and record helpers.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "block_record_support.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/stamp_clock.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/streams/color_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace NodeTest {

using namespace Kyed::Effect;

// A node that draws, with one growable drawing input; it logs the calls of its activation hooks.
class DrawNode : public NodeImpl<DrawSource, InputTypes<DrawSink>, Detail::EmptyTypes<void>,
                                 Detail::EmptyTypes<void>> {
public:
    // The label and the log are kept as bare pointers, so both must outlive the node. Without a
    // log the hooks do nothing.
    explicit DrawNode(const char* label = "draw", std::vector<std::string>* log = nullptr)
        : label_(label), log_(log) {
        typedInput<0>()->configure("in", 0, 0, 0);
    }
    const char* label() const override { return label_; }
    void init() override { note("init"); }
    void preload() override { note("preload"); }
    void createResources() override { note("create"); }
    void releaseResources() override { note("release"); }

    InputImpl<DrawSink>& in() { return *typedInput<0>(); }
    // Appends a sink holding source.
    void feedFrom(Node* source) {
        // The new sink is the last one, so its index is the count after adding, minus one.
        // Repeated calls feed the node from several sources in call order.
        in().addSink();
        in().typedSink(in().sinkCount() - 1).attach(source);
    }

private:
    // Entries read like "draw:init". Nodes that share one log show the order of calls across a
    // graph.
    void note(const char* what) {
        if (log_ != nullptr)
            log_->push_back(std::string(label_) + ":" + what);
    }
    const char* label_;
    std::vector<std::string>* log_;
};

class TestColorSource : public NodeImpl<ColorSource, Detail::EmptyTypes<void>,
                                        Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    explicit TestColorSource(Kyen::Rgba color = {0.25f, 0.5f, 0.75f, 0.5f}) : color_(color) {}
    const char* label() const override { return "colour"; }
    Kyen::Rgba color() override { return color_; }

private:
    Kyen::Rgba color_;
};

template <class Kind>
class TestTexture : public NodeImpl<Kind, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "texture"; }
    std::shared_ptr<Ky::Texture> texture() override { return texture_; }
    // Empty until a test assigns it, so texture() answers null by default.
    std::shared_ptr<Ky::Texture> texture_;
};

// Together with the numbers 0 to 3 it makes four distinct property types, apart from those
// numbered with another tag.
struct RecordTag {};

using RecordNodeBase =
    NodeImpl<DrawSource, InputTypes<SinkImpl<StreamType_color, ColorSource>, DrawSink>,
             StaticPropTypes<StringPropImpl<Kyen::Unique<0, RecordTag>>,
                             IntPropImpl<Kyen::Unique<1, RecordTag>>>,
             DynamicPropTypes<FloatPropImpl<Kyen::Unique<2, RecordTag>>,
                              BoolPropImpl<Kyen::Unique<3, RecordTag>>>>;

// Inputs, static and dynamic properties and a u32 of class data.
class RecordNode : public RecordNodeBase {
public:
    RecordNode() {
        typedInput<0>()->configure("colour", 1, 1, 1);
        typedInput<1>()->configure("draw", 0, 0, 2);
        typedStaticProp<0>()->init("title", "hello");
        typedStaticProp<1>()->init("count", -5);
        typedDynamicProp<0>()->init("speed", 0.5f);
        typedDynamicProp<1>()->init("on", true);
    }
    const char* label() const override { return "record"; }
    // A variable rather than a constant, so a test can have the node report another format before
    // writing it.
    std::uint16_t formatVersion() const override { return currentVersion; }
    void writeData(Kyed::DemoWriter& writer) override { writer.write(data); }
    void readData(Kyed::DemoReader& reader, std::uint16_t version) override {
        // Stored before the data is read, so the version can be inspected even if a later step
        // throws.
        versionRead = version;
        reader.read(data);
        reader.check();
    }

    StringProp& title() { return *typedStaticProp<0>(); }
    IntPropBase& count() { return *typedStaticProp<1>(); }
    FloatPropBase& speed() { return *typedDynamicProp<0>(); }
    BoolPropBase& on() { return *typedDynamicProp<1>(); }

    std::uint16_t currentVersion = 2;
    std::uint32_t data = 7;
    // No 16-bit version can equal -1, so this value shows that readData has not run.
    int versionRead = -1;
};

inline std::string nodeRecord(Node& node, Encoding encoding) {
    std::ostringstream out;
    {
        // The inner block destroys the writer before the string is taken, so anything it still
        // puts out at its end is included.
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(encoding == Encoding::Text);
        writer.setObjectIds(true);
        node.writeHeader(writer);
    }
    return out.str();
}

// A property's record alone, as text.
inline std::string propertyText(const StaticProperty& property) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(true);
        property.write(writer);
    }
    return out.str();
}

inline void readNodeRecord(Node& node, const std::string& record, Encoding encoding,
                           int streamVersion) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, "", streamVersion);
    reader.setTextMode(encoding == Encoding::Text);
    reader.setObjectIds(true);
    node.readHeader(reader);
}

// A stamp clock that tests set: stampClock answers `now` while a PinnedClock lives.
class PinnedClock {
public:
    // The former clock is saved in the initialiser, before the body replaces it; the other way
    // round the destructor would restore the pinned one.
    explicit PinnedClock(std::uint64_t start) : previous_(stampClock) {
        now = start;
        // The function captures nothing, which works because now is static. All instances
        // therefore share one time, and a test moves it by assigning to now.
        stampClock = [] { return now; };
    }
    ~PinnedClock() { stampClock = previous_; }
    // A copy would restore the former clock when it died, while the original still counts on its
    // own.
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;

    inline static std::uint64_t now = 0;

private:
    StampClock previous_;
};

} // namespace NodeTest
