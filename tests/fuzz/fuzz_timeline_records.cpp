// Reads arbitrary bytes as timeline records of a project stream: an effect record and then a
// main channel record. Input layout:
//   byte 0: bit 0 selects the text encoding; bit 1 reads an effect record before the channel;
//   the rest: the records.
// The stream knows five objects: 1 the root node of an effect, 2 a source of that root, 3 a node
// outside every effect, 4 that effect and 5 another effect; nodes and effects share the ids, so
// damaged records name objects of the wrong kind. A channel that reads is written, read back and
// written again (the two records must be equal), and every block is then edited: split in the
// middle, joined again, its edges moved and shifted. Damaged records must end in
// std::runtime_error, never in a fault, a leak, a hang or an unbounded allocation.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/draw_source.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/track.h"
#include "player/project/typed_object_ids.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Kyed::Effect;
using Kyed::EffectGroup;
using Kyed::MainChannel;
using Kyed::MainTimeBlock;

struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

using FuzzNodeBase =
    NodeImpl<DrawSource, InputTypes<DrawSink>, Detail::EmptyTypes<void>,
             DynamicPropTypes<FloatPropImpl<U<0>>, BoundedFloatPropImpl<U<1>>, BoolPropImpl<U<2>>>>;

// Stored property 5 no longer exists (its block is read and dropped); stored property 6 now lands
// float blocks on the bool property, which refuses them.
class FuzzNode : public FuzzNodeBase {
public:
    FuzzNode() {
        typedInput<0>()->configure("in", 0, 0, 0);
        typedDynamicProp<0>()->init("float", 0.5f);
        typedDynamicProp<1>()->init("bounded", -1.0f, 1.0f, 0.0f);
        typedDynamicProp<2>()->init("flag", false);
    }
    const char* label() const override { return "fuzz"; }
    std::uint16_t formatVersion() const override { return 2; }
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override {
        if (storedIndex == 5 || storedIndex == 6) {
            block = dynamicProp(0)->newBlock(0, 1);
            return storedIndex == 5 ? -1 : 2;
        }
        return FuzzNodeBase::createBlock(storedIndex, version, block);
    }
    void feedFrom(Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }
};

struct World {
    World() {
        root->feedFrom(source);
        effect.addRoot(std::make_unique<EffectGroup::NodeRef>(root, 0, 0));
    }
    FuzzNode* root = new FuzzNode;
    FuzzNode* source = new FuzzNode;
    FuzzNode outside;
    EffectGroup effect{nullptr, "effect"};
    EffectGroup other{nullptr, "other"};
};

struct Stream {
    Stream(const std::string& bytes, bool text, World& world)
        : in(bytes), reader(in, "", 1), ids(reader) {
        reader.setTextMode(text);
        reader.setObjectIds(true);
        ids.registerNode(1, world.root);
        ids.registerNode(2, world.source);
        ids.registerNode(3, &world.outside);
        ids.registerEffect(4, &world.effect);
        ids.registerEffect(5, &world.other);
    }
    std::istringstream in;
    Kyed::DemoReader reader;
    Kyed::TypedObjectIds ids;
};

template <class Record> std::string write(const Record& record, bool text, World& world) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        writer.setObjectIds(true);
        for (const void* object :
             {static_cast<const void*>(world.root), static_cast<const void*>(world.source),
              static_cast<const void*>(&world.outside), static_cast<const void*>(&world.effect),
              static_cast<const void*>(&world.other)})
            writer.objectId(object);
        record.write(writer);
    }
    return out.str();
}

void checkOrdered(const Track& track) {
    bool first = true;
    std::uint64_t previous = 0;
    for (const auto& block : track) {
        if (!first && block->start() <= previous)
            __builtin_trap();
        previous = block->start();
        first = false;
    }
}

void edit(MainTimeBlock& block) {
    const std::uint64_t start = block.start();
    const std::uint64_t length = block.length();
    const std::uint64_t t = start + length / 2;
    TimeBlock::Halves halves = block.split(t);
    if (length >= 2 && t > start) {
        if (!halves.first || !halves.second || halves.first->start() != start ||
            halves.second->start() != t ||
            halves.first->length() + halves.second->length() != length)
            __builtin_trap();
        std::unique_ptr<TimeBlock> joined = halves.first->join(halves.second.get());
        if (!joined || joined->start() != start || joined->length() != length)
            __builtin_trap();
        auto& main = static_cast<MainTimeBlock&>(*joined);
        main.moveStart(-static_cast<std::int64_t>(length / 3));
        main.moveEnd(-static_cast<std::int64_t>(length / 3));
        main.shift(7);
        for (const auto& [node, tracks] : main.tracks())
            for (const auto& track : tracks)
                checkOrdered(*track);
    }
    for (const auto& [node, tracks] : block.tracks())
        for (const auto& track : tracks)
            checkOrdered(*track);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool text = (data[0] & 1) != 0;
    const bool withEffect = (data[0] & 2) != 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    World world;
    Stream stream(input, text, world);
    if (withEffect) {
        EffectGroup effect(nullptr, "");
        try {
            effect.read(stream.reader);
        } catch (const std::runtime_error&) {
            effect.releaseRoots(); // the nodes belong to the world
            return 0;
        }
        const std::string written = write(effect, text, world);
        EffectGroup again(nullptr, "");
        Stream back(written, text, world);
        try {
            again.read(back.reader);
        } catch (const std::runtime_error&) {
            __builtin_trap();
        }
        if (write(again, text, world) != written)
            __builtin_trap();
        effect.releaseRoots();
        again.releaseRoots();
    }

    MainChannel channel;
    try {
        channel.read(stream.reader);
    } catch (const std::runtime_error&) {
        checkOrdered(channel.blocks());
        return 0;
    }
    checkOrdered(channel.blocks());

    const std::string written = write(channel, text, world);
    MainChannel again;
    Stream back(written, text, world);
    try {
        again.read(back.reader);
    } catch (const std::runtime_error&) {
        __builtin_trap();
    }
    if (write(again, text, world) != written)
        __builtin_trap();

    for (auto& block : channel.blocks().clear())
        edit(static_cast<MainTimeBlock&>(*block));
    return 0;
}
