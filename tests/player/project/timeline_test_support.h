#pragma once
// Test support for the timeline: a plain block of a span, a node with animated properties whose
// stored property indices have changed over versions, and project-stream records written and read
// with the same object ids.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/draw_source.h"
#include "player/project/effect_group.h"
#include "player/project/main_time_block.h"
#include "player/project/track.h"
#include "player/project/typed_object_ids.h"
#include "tests/effect/core/block_record_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace TimelineTest {

using Kyed::Effect::TimeBlock;
using Kyed::Effect::Track;

// A block that is only a span; it counts the live blocks of a test in *live.
class SpanBlock : public TimeBlock {
public:
    SpanBlock(std::uint64_t start, std::uint64_t length, int* live = nullptr)
        : start_(start), length_(length), live_(live) {
        if (live_ != nullptr)
            ++*live_;
    }
    ~SpanBlock() override {
        if (live_ != nullptr)
            --*live_;
    }

    void write(Kyed::DemoWriter& writer) const override {
        writer.write(start_);
        writer.write(length_);
    }
    void read(Kyed::DemoReader& reader) override {
        reader.read(start_);
        reader.read(length_);
    }
    std::uint64_t start() const override { return start_; }
    std::uint64_t length() const override { return length_; }
    void shift(std::int64_t delta) override { start_ += static_cast<std::uint64_t>(delta); }
    Halves split(std::uint64_t t) override {
        return {std::make_unique<SpanBlock>(start_, t - start_, live_),
                std::make_unique<SpanBlock>(t, start_ + length_ - t, live_)};
    }
    std::unique_ptr<TimeBlock> join(const TimeBlock* next) const override {
        return std::make_unique<SpanBlock>(start_, next->start() + next->length() - start_, live_);
    }
    std::int64_t moveStart(std::int64_t delta) override {
        start_ -= static_cast<std::uint64_t>(delta);
        length_ += static_cast<std::uint64_t>(delta);
        return delta;
    }
    std::int64_t moveEnd(std::int64_t delta) override {
        length_ += static_cast<std::uint64_t>(delta);
        return delta;
    }

private:
    std::uint64_t start_;
    std::uint64_t length_;
    int* live_;
};

inline std::unique_ptr<TimeBlock> span(std::uint64_t start, std::uint64_t length,
                                       int* live = nullptr) {
    return std::make_unique<SpanBlock>(start, length, live);
}

// Inserts a new span block; true when the track took it.
inline bool insertSpan(Track& track, std::uint64_t start, std::uint64_t length) {
    std::unique_ptr<TimeBlock> block = span(start, length);
    return track.insert(block) != track.end();
}

// (start, length) of every block in order.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> spans(const Track& track) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> result;
    for (const auto& block : track)
        result.emplace_back(block->start(), block->length());
    return result;
}

struct NodeTag {};
template <int N> using U = Kyen::Unique<N, NodeTag>;

using AnimatedNodeBase =
    Kyed::Effect::NodeImpl<Kyed::Effect::DrawSource,
                           Kyed::Effect::InputTypes<Kyed::Effect::DrawSink>,
                           Kyed::Effect::Detail::EmptyTypes<void>,
                           Kyed::Effect::DynamicPropTypes<Kyed::Effect::FloatPropImpl<U<0>>,
                                                          Kyed::Effect::FloatPropImpl<U<1>>,
                                                          Kyed::Effect::BoolPropImpl<U<2>>>>;

// A drawing node with a growable input and three animated properties: two floats (0, 1) and a
// bool (2). Its records name stored property 5 for a float property that no longer exists (its
// block is read and dropped) and stored property 6 for float blocks that now land on the bool
// property, which refuses them. It counts the live nodes of a test in *live.
class AnimatedNode : public AnimatedNodeBase {
public:
    explicit AnimatedNode(int* live = nullptr, std::uint16_t version = 3)
        : version_(version), live_(live) {
        typedInput<0>()->configure("in", 0, 0, 0);
        typedDynamicProp<0>()->init("speed", 0.0f);
        typedDynamicProp<1>()->init("size", 1.0f);
        typedDynamicProp<2>()->init("on", false);
        if (live_ != nullptr)
            ++*live_;
    }
    ~AnimatedNode() override {
        if (live_ != nullptr)
            --*live_;
    }

    const char* label() const override { return "animated"; }
    std::uint16_t formatVersion() const override { return version_; }

    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override {
        if (storedIndex == 5) {
            block = dynamicProp(0)->newBlock(0, 1);
            return -1;
        }
        if (storedIndex == 6) {
            block = dynamicProp(0)->newBlock(0, 1);
            return 2;
        }
        return AnimatedNodeBase::createBlock(storedIndex, version, block);
    }

    // Appends a sink holding source.
    void feedFrom(Kyed::Effect::Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }

private:
    std::uint16_t version_;
    int* live_;
};

// A float block over [start, start + length) without keys.
inline std::unique_ptr<TimeBlock> floatBlock(std::uint64_t start, std::uint64_t length) {
    return std::make_unique<Kyed::Effect::FloatBlock>(start, length, -100.0f, 100.0f);
}

// The objects of a project stream in id order: id 1 is the first, 2 the second, ...
using StreamObject = std::variant<Kyed::Effect::Node*, Kyed::EffectGroup*>;

inline std::string writeWithIds(Encoding encoding, const std::vector<StreamObject>& objects,
                                const std::function<void(Kyed::DemoWriter&)>& body) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(encoding == Encoding::Text);
        writer.setObjectIds(true);
        for (const StreamObject& object : objects)
            std::visit([&](auto* pointer) { writer.objectId(pointer); }, object);
        body(writer);
    }
    return out.str();
}

inline void readWithIds(const std::string& bytes, Encoding encoding,
                        const std::vector<StreamObject>& objects,
                        const std::function<void(Kyed::DemoReader&)>& body) {
    std::istringstream in(bytes);
    Kyed::DemoReader reader(in, "", 1);
    reader.setTextMode(encoding == Encoding::Text);
    reader.setObjectIds(true);
    Kyed::TypedObjectIds ids(reader);
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        if (auto* const* node = std::get_if<Kyed::Effect::Node*>(&objects[i]))
            ids.registerNode(i + 1, *node);
        else
            ids.registerEffect(i + 1, std::get<Kyed::EffectGroup*>(objects[i]));
    }
    body(reader);
}

// The text of the std::runtime_error that body throws; "" when it returns.
inline std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

} // namespace TimelineTest

namespace TimelineTest {

// Puts a span block into the block's track (node, i); the track must take it.
inline void put(Kyed::MainTimeBlock& block, Kyed::Effect::Node* node, std::uint32_t i,
                std::uint64_t start, std::uint64_t length, int* live = nullptr) {
    std::unique_ptr<TimeBlock> inner = span(start, length, live);
    ASSERT_NE(block.track(node, i).insert(inner), block.track(node, i).end());
}

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The spans of the block's track (node, i); empty when there is no such track.
inline Spans spansOf(const Kyed::MainTimeBlock& block, Kyed::Effect::Node* node, std::uint32_t i) {
    const Track* track = block.findTrack(node, i);
    return track == nullptr ? Spans{} : spans(*track);
}

} // namespace TimelineTest
