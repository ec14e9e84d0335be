/*
 * Builds a project in memory from nodes, effects, channels and animation blocks, and turns
 * anything that does not fit into a std::runtime_error. Nodes are made by type key, wired through
 * their inputs and given values, then an effect is put around a root node and placed on a channel
 * as a main time block. Animation comes after placing, because a property's block is inserted only
 * if the main block's effect already holds the node. Until finish() the builder owns the nodes,
 * effects and channels, while the effects refer to their nodes by plain pointer. finish() checks
 * that no node was left out and only then passes ownership to the project.
 */
#include "tools/make_sample/project_builder.h"

#include "effect/core/blocks/enum_block.h"
#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/int_block.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/blocks/vector_block.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/shader_options_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property_interface.h"
#include "effect/core/streams/sink.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"

#include <stdexcept>

namespace SampleProduction {

using Kyed::Effect::DynamicProperty;
using Kyed::Effect::SimpleFloatBlock;
using Kyed::Effect::TimeBlock;

namespace {

// Does not return, so the callers use a pointer or reference straight after the check that would
// have failed.
[[noreturn]] void fail(const Node* node, const std::string& what) {
    throw std::runtime_error(std::string(node->typeKey()) + " \"" + node->name() + "\": " + what);
}

// The node's static property at index as a Property, or fail saying it is not `kind`.
template <class Property>
Property& staticAs(Node* node, std::uint32_t index, const char* kind) {
    // The index is compared with the count before staticProp is called. An index out of range and
    // a property of another type both end as null and give the same message.
    auto* property =
        index < node->staticPropCount() ? dynamic_cast<Property*>(node->staticProp(index)) : nullptr;
    if (property == nullptr)
        fail(node, "static property " + std::to_string(index) + " is not " + kind);
    return *property;
}

std::string describe(std::uint32_t index) {
    return "property " + std::to_string(index);
}

// Sets a float or bounded float property (the bounded kind clamps); false when it is neither.
bool setAnyFloat(Kyed::Effect::StaticProperty* property, float value) {
    if (auto* free = dynamic_cast<Kyed::Effect::FloatPropBase*>(property))
        free->setValue(value);
    else if (auto* bounded = dynamic_cast<Kyed::Effect::BoundedFloatPropBase*>(property))
        bounded->setValue(value);
    else
        return false;
    return true;
}

// Sets an integer, bounded integer (the bounded kind clamps) or enumeration property; false when
// it is none of them.
bool setAnyInt(Kyed::Effect::StaticProperty* property, std::int32_t value) {
    // An enumeration is set by the number of its choice, so setInt and setStaticInt serve all
    // three kinds through this one function.
    if (auto* bounded = dynamic_cast<Kyed::Effect::BoundedIntPropBase*>(property))
        bounded->setValue(value);
    else if (auto* integer = dynamic_cast<Kyed::Effect::IntPropBase*>(property))
        integer->setValue(value);
    else if (auto* choice = dynamic_cast<Kyed::Effect::EnumProp*>(property))
        choice->setValue(value);
    else
        return false;
    return true;
}

// A simple curve over the span with the range of the curve it replaces, holding the keys' values
// of one component.
std::unique_ptr<SimpleFloatBlock> makeCurve(const Node* node, std::uint32_t index, Span span,
                                            Curve curve, float minimum, float maximum,
                                            const std::vector<Key>& keys, std::size_t component) {
    // The enumerator's number is passed on as the curve type, so the values of Curve must stay in
    // step with the numbers SimpleFloatBlock expects.
    auto made = std::make_unique<SimpleFloatBlock>(
        span.start, span.length, static_cast<std::int32_t>(curve), minimum, maximum);
    for (const Key& key : keys) {
        // A key needs a value for each component asked of it. A longer key passes, and its surplus
        // values go unused.
        if (key.values.size() <= component)
            fail(node, describe(index) + ": a key lacks component " + std::to_string(component));
        // A refused key stops the build, since leaving it out would change the curve unnoticed.
        if (made->insertKey(key.time, key.values[component]) == Kyed::Effect::refusedIndex)
            fail(node, describe(index) + ": key at " + std::to_string(key.time) +
                           " ms refused (outside the block, out of range or repeated)");
    }
    return made;
}

// Inserts the points in their time order; a point outside the block, at a time taken already or
// with a value that valid refuses fails.
template <class Point, class Value, class Valid>
void insertPoints(const Node* node, std::uint32_t index, Kyed::Effect::EventBlock<Point>& events,
                  const std::vector<std::pair<std::uint64_t, Value>>& points, Valid valid) {
    for (const auto& [time, value] : points) {
        // valid runs first, so a value it refuses never reaches the block. The value is then cast
        // to the type the block's points store, which lets one template serve booleans, integers
        // and enumerations.
        if (!valid(value) || events.insertPoint({static_cast<decltype(Point::value)>(value),
                                                 time}) == Kyed::Effect::refusedIndex)
            fail(node, describe(index) + ": point " + std::to_string(value) + " at " +
                           std::to_string(time) + " ms refused");
    }
}

} // namespace

// The effects and channels made here are handed to the project in finish(), so the project must
// live at least until then.
ProjectBuilder::ProjectBuilder(Kyed::Project& project) : project_(project) {}

// After finish() the list is empty and the loop does nothing. It matters when an exception unwinds
// a half-built project, where both nodes_ and the effects' graphs still refer to the same nodes.
ProjectBuilder::~ProjectBuilder() {
    // The nodes are deleted through nodes_, each once: the effects give their graphs up first.
    for (auto& effect : effects_)
        effect->releaseRoots();
}

Node* ProjectBuilder::node(const std::string& key, const std::string& name) {
    std::unique_ptr<Node> made = Kyed::Effect::NodeRegistry::instance().create(key);
    if (made == nullptr)
        throw std::runtime_error("node type not registered: " + key);
    // An empty name leaves the node with whatever name it was created with.
    if (!name.empty())
        made->setName(name.c_str());
    // Growing the vector moves only the owning pointers, so node addresses handed out earlier stay
    // valid.
    nodes_.push_back(std::move(made));
    return nodes_.back().get();
}

// Puts source on the first free sink of the input and adds a sink when all are taken. Repeated
// calls on a fresh input therefore fill it in call order: the noise scene's four previews land on
// sinks 0 to 3, which is what its Preview values count on.
void ProjectBuilder::connect(Node* parent, std::uint32_t input, Node* source) {
    if (input >= parent->inputCount())
        fail(parent, "no input " + std::to_string(input));
    Kyed::Effect::Input* in = parent->input(input);
    std::uint32_t sink = 0;
    while (sink < in->sinkCount() && in->sink(sink)->source() != nullptr)
        ++sink;
    // When the loop ran to the end, sink equals the old count, which is the index of the sink just
    // added.
    if (sink == in->sinkCount() && !in->addSink())
        fail(parent, "input " + std::to_string(input) + " takes no further sink");
    // The source makes the connection and may refuse the sink, for instance when it does not suit
    // the input.
    if (!source->connect(in->sink(sink)))
        fail(parent,
             std::string("input ") + std::to_string(input) + " refuses " + source->typeKey());
}

// Unlike connect(), this neither searches for a free sink nor adds one: the sink named must exist
// already. The input is checked first, so its sink count is read only for a valid index.
void ProjectBuilder::connectSink(Node* parent, std::uint32_t input, std::uint32_t sink,
                                 Node* source) {
    if (input >= parent->inputCount() || sink >= parent->input(input)->sinkCount())
        fail(parent, "no sink " + std::to_string(sink) + " of input " + std::to_string(input));
    if (!source->connect(parent->input(input)->sink(sink)))
        fail(parent,
             std::string("input ") + std::to_string(input) + " refuses " + source->typeKey());
}

// setLink is tried only on a node that says it is a link; for any other node the call fails at
// once.
void ProjectBuilder::link(Node* linkNode, Node* target) {
    if (!linkNode->isLink() || !linkNode->setLink(target))
        fail(linkNode, std::string("cannot stand for ") + target->typeKey());
}

// The range check shared by the dynamic setters, the animation methods and insert(). It returns a
// reference, so callers have only the property's type left to check.
DynamicProperty& ProjectBuilder::dynamicProp(Node* node, std::uint32_t index) const {
    if (index >= node->dynamicPropCount())
        fail(node, "no " + describe(index));
    return *node->dynamicProp(index);
}

void ProjectBuilder::setFloat(Node* node, std::uint32_t index, float value) {
    if (!setAnyFloat(&dynamicProp(node, index), value))
        fail(node, describe(index) + " is not a float");
}

void ProjectBuilder::setVector(Node* node, std::uint32_t index, const std::vector<float>& values) {
    auto* vector = dynamic_cast<Kyed::Effect::VectorPropInterface*>(&dynamicProp(node, index));
    // The count must match exactly, whereas an animation key may carry more values than there are
    // components. {0.16f, 0.75f} fits a property of two components and fails on one of three.
    if (vector == nullptr || vector->componentCount() != values.size())
        fail(node, describe(index) + " is not a vector of " + std::to_string(values.size()));
    for (std::uint32_t i = 0; i < values.size(); ++i)
        vector->setComponent(i, values[i]);
}

// The number of values must equal the colour's component count, so the caller decides whether a
// fourth one is given: the bars of the passes scene set three values, its fade sets four.
void ProjectBuilder::setHsv(Node* node, std::uint32_t index, const std::vector<float>& hsva) {
    auto* colour = dynamic_cast<Kyed::Effect::AbstractColorProp*>(&dynamicProp(node, index));
    if (colour == nullptr || colour->componentCount() != hsva.size())
        fail(node, describe(index) + " is not a colour of " + std::to_string(hsva.size()));
    // The model is switched before the components are written, so that they are set under the
    // model they are meant for.
    colour->setColorModel(1);
    for (std::uint32_t i = 0; i < hsva.size(); ++i)
        colour->setComponent(i, hsva[i]);
}

void ProjectBuilder::setInt(Node* node, std::uint32_t index, std::int32_t value) {
    if (!setAnyInt(&dynamicProp(node, index), value))
        fail(node, describe(index) + " is not an integer");
}

void ProjectBuilder::setBool(Node* node, std::uint32_t index, bool value) {
    auto* flag = dynamic_cast<Kyed::Effect::BoolPropBase*>(&dynamicProp(node, index));
    if (flag == nullptr)
        fail(node, describe(index) + " is not a bool");
    flag->setValue(value);
}

// Static properties have their own count and accessor, so a staticIndex and a dynamic index with
// the same number name different properties.
void ProjectBuilder::setText(Node* node, std::uint32_t staticIndex, const std::string& text) {
    auto* string = staticIndex < node->staticPropCount()
                       ? dynamic_cast<Kyed::Effect::StringProp*>(node->staticProp(staticIndex))
                       : nullptr;
    if (string == nullptr)
        fail(node, "static property " + std::to_string(staticIndex) + " is not a text");
    string->setValue(text);
}

// The path is passed on as given; nothing here checks that the file exists.
void ProjectBuilder::setFile(Node* node, std::uint32_t staticIndex, const std::string& path) {
    auto* file = staticIndex < node->staticPropCount()
                     ? dynamic_cast<Kyed::Effect::FileProp*>(node->staticProp(staticIndex))
                     : nullptr;
    if (file == nullptr)
        fail(node, "static property " + std::to_string(staticIndex) + " is not a file");
    file->setPath(path);
}

void ProjectBuilder::setStaticInt(Node* node, std::uint32_t staticIndex, std::int32_t value) {
    // The range test has to stay first, because it keeps staticProp from being called with an
    // index past the end.
    if (staticIndex >= node->staticPropCount() || !setAnyInt(node->staticProp(staticIndex), value))
        fail(node, "static property " + std::to_string(staticIndex) + " is not an integer");
}

void ProjectBuilder::setStaticFloat(Node* node, std::uint32_t staticIndex, float value) {
    if (staticIndex >= node->staticPropCount() ||
        !setAnyFloat(node->staticProp(staticIndex), value))
        fail(node, "static property " + std::to_string(staticIndex) + " is not a float");
}

void ProjectBuilder::setStaticBool(Node* node, std::uint32_t staticIndex, bool value) {
    staticAs<Kyed::Effect::BoolPropBase>(node, staticIndex, "a bool").setValue(value);
}

void ProjectBuilder::setLayers(Node* node, std::uint32_t staticIndex, std::uint32_t mask) {
    staticAs<Kyed::Effect::LayersProp>(node, staticIndex, "a layer mask").setMask(mask);
}

void ProjectBuilder::setShaderOptions(Node* node, std::uint32_t staticIndex, std::int32_t model,
                                      std::uint32_t flags) {
    auto* options =
        staticIndex < node->staticPropCount()
            ? dynamic_cast<Kyed::Effect::ShaderOptionsProp*>(node->staticProp(staticIndex))
            : nullptr;
    if (options == nullptr)
        fail(node, "static property " + std::to_string(staticIndex) + " is not shader options");
    options->setOptions(Kyed::Effect::ShaderBank::Options(model, flags));
}

// The group gets root as a plain pointer while nodes_ goes on owning the node until finish(). The
// output is set separately from the root, though the noise and passes scenes give the same node
// for both.
Kyed::EffectGroup* ProjectBuilder::effect(const std::string& name, Node* root, Node* output) {
    auto made = std::make_unique<Kyed::EffectGroup>(&project_, name);
    made->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(root, 0, 0));
    made->setOutput(output);
    effects_.push_back(std::move(made));
    return effects_.back().get();
}

// The channel reaches the project only in finish(). The pointer returned stays good across that,
// since only the owning pointer is moved.
Kyed::MainChannel* ProjectBuilder::channel(const std::string& name) {
    channels_.push_back(std::make_unique<Kyed::MainChannel>());
    channels_.back()->setName(name);
    return channels_.back().get();
}

Kyed::MainTimeBlock& ProjectBuilder::place(Kyed::MainChannel* channel, Kyed::EffectGroup* effect,
                                           std::uint64_t start, std::uint64_t length) {
    auto made = std::make_unique<Kyed::MainTimeBlock>(start, length, effect);
    // Taken before the move below empties made; the block itself stays at the same address. The
    // move to a TimeBlock pointer is needed because insert takes that type by reference.
    Kyed::MainTimeBlock& placed = *made;
    std::unique_ptr<TimeBlock> block = std::move(made);
    // Getting end() back means the channel refused the block, so the reference is returned only
    // once the channel holds it.
    if (channel->blocks().insert(block) == channel->blocks().end())
        throw std::runtime_error("effect \"" + effect->name() + "\" cannot be placed at " +
                                 std::to_string(start) + " ms on channel \"" + channel->name() +
                                 "\"");
    return placed;
}

// Lets the property create a block of its own kind, then replaces the block's curves with simple
// ones built from the keys. Key times are on the same time line as the span, not relative to its
// start.
void ProjectBuilder::animate(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
                             Curve curve, const std::vector<Key>& keys) {
    DynamicProperty& prop = dynamicProp(node, index);
    std::unique_ptr<TimeBlock> made = prop.newBlock(span.start, span.length);
    if (auto* single = dynamic_cast<Kyed::Effect::FloatBlock*>(made.get())) {
        // The range is read from the curve that the property's block came with, so the new curve
        // accepts the same values as the one it replaces.
        single->setCurve(
            makeCurve(node, index, span, curve, single->minimum(), single->maximum(), keys, 0));
    } else if (auto* vector = dynamic_cast<Kyed::Effect::VectorBlock*>(made.get())) {
        // Each component gets a curve of its own from the same keys. With the passes scene's keys
        // {0, 0, 0} and {97, 61, 0}, component 0 runs from 0 to 97, component 1 from 0 to 61 and
        // component 2 stays at 0.
        for (std::uint32_t c = 0; c < vector->componentCount(); ++c) {
            // old is the curve about to be replaced, so its range is read before setComponent and
            // it is not used afterwards.
            const Kyed::Effect::FloatBlockImpl* old = vector->component(c);
            vector->setComponent(
                c, makeCurve(node, index, span, curve, old->minimum(), old->maximum(), keys, c));
        }
    } else {
        fail(node, describe(index) + " is not animated by float curves");
    }
    insert(block, node, index, std::move(made));
}

void ProjectBuilder::animateBool(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index,
                                 Span span,
                                 const std::vector<std::pair<std::uint64_t, bool>>& points) {
    using Events = Kyed::Effect::EventBlock<Kyed::Effect::BoolAdapter::Point>;
    std::unique_ptr<TimeBlock> made = dynamicProp(node, index).newBlock(span.start, span.length);
    auto* events = dynamic_cast<Events*>(made.get());
    if (events == nullptr)
        fail(node, describe(index) + " is not a bool");
    // Both boolean values are allowed, so a point can only be refused for its time.
    insertPoints(node, index, *events, points, [](bool) { return true; });
    insert(block, node, index, std::move(made));
}

void ProjectBuilder::animateInt(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index,
                                Span span,
                                const std::vector<std::pair<std::uint64_t, std::int32_t>>& points) {
    using Events = Kyed::Effect::EventBlock<Kyed::Effect::IntAdapter::Point>;
    std::unique_ptr<TimeBlock> made = dynamicProp(node, index).newBlock(span.start, span.length);
    auto* ints = dynamic_cast<Kyed::Effect::IntBlock*>(made.get());
    // An integer block wraps the event block that holds its points, so the points go into the
    // inner block while the limits are read from the outer one.
    auto* events = ints != nullptr ? dynamic_cast<Events*>(ints->inner()) : nullptr;
    if (events == nullptr)
        fail(node, describe(index) + " is not animated by integer events");
    // The points are inserted directly into the inner block, so the outer block's limits are
    // applied here. Both ends of the range are allowed.
    insertPoints(node, index, *events, points, [ints](std::int32_t value) {
        return value >= ints->minimum() && value <= ints->maximum();
    });
    insert(block, node, index, std::move(made));
}

void ProjectBuilder::animateEnum(
    Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
    const std::vector<std::pair<std::uint64_t, std::int32_t>>& points) {
    std::unique_ptr<TimeBlock> made = dynamicProp(node, index).newBlock(span.start, span.length);
    auto* enums = dynamic_cast<Kyed::Effect::EnumBlock*>(made.get());
    if (enums == nullptr)
        fail(node, describe(index) + " is not an enumeration");
    // An enumeration block is itself the event block, so no unwrapping is needed. Its values are
    // checked against the choices of its domain instead of a range.
    insertPoints(node, index, *enums, points, [enums](std::int32_t value) {
        return Kyed::Effect::isChoiceOf(enums->domain(), value);
    });
    insert(block, node, index, std::move(made));
}

// The last step of the animate methods: it checks the finished block against the property, the
// effect and the main block's time before the track takes it.
void ProjectBuilder::insert(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index,
                            std::unique_ptr<TimeBlock> propertyBlock) {
    if (!dynamicProp(node, index).acceptsBlock(propertyBlock.get()))
        fail(node, describe(index) + " refuses its block");
    // The effect has to be built around a graph that holds the node before the node is animated; a
    // node connected only later fails here.
    if (block.effect() == nullptr || !block.effect()->contains(node, true))
        fail(node, "animated in a block whose effect does not hold it");
    // Both blocks use the same absolute times, and the ends may coincide. In a main block from
    // 8000 of length 6000, a property block from 8000 may be 6000 long, but 6001 would reach past
    // 14000 and fail.
    if (propertyBlock->start() < block.start() ||
        propertyBlock->start() + propertyBlock->length() > block.start() + block.length())
        fail(node, describe(index) + ": block reaches outside its main time block");
    // The track belongs to this one property within this main block. It can take several blocks as
    // long as they do not overlap.
    Kyed::Effect::Track& track = block.track(node, index);
    if (track.insert(propertyBlock) == track.end())
        fail(node, describe(index) + ": block at " + std::to_string(propertyBlock->start()) +
                       " ms overlaps another");
}

// Checks all nodes before handing anything over, so when a node is left out the builder still owns
// everything and its destructor can clean up.
void ProjectBuilder::finish() {
    for (const auto& made : nodes_) {
        bool placed = false;
        for (const auto& effect : effects_)
            placed = placed || effect->contains(made.get(), false);
        // A node in no effect would have no owner once nodes_ lets go of it below, so it is
        // reported here instead of being leaked.
        if (!placed)
            fail(made.get(), "not part of any effect");
    }
    for (auto& effect : effects_)
        project_.addEffect(effect.release());
    // The released entries are null by now. Clearing them keeps the destructor from calling
    // releaseRoots through a null pointer.
    effects_.clear();
    for (auto& made : nodes_)
        (void)made.release(); // owned by the effects' graphs now
    nodes_.clear();
    // The channels are added in the order they were created. Their blocks keep pointing at the
    // same effects, because only the ownership of those has changed.
    for (auto& channel : channels_)
        project_.channels().push_back(std::move(channel));
    channels_.clear();
}

} // namespace SampleProduction
