#pragma once
// Builds a project by hand: nodes made by type key through the node registry, connected, grouped
// into effects, placed on main channels and animated by property blocks. Inputs and properties
// are addressed by their index in the node's record (the slot names that each node class
// declares), so the builder needs no node class.
//
// The builder holds everything it makes until finish hands it to the project; a builder destroyed
// before that (a failed build) deletes what it made and leaves the project untouched.
//
// Every refusal (an unknown key, a refused connection, a key outside its block or range, a block
// its track refuses) throws std::runtime_error naming the node.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kyed {
class EffectGroup;
class MainChannel;
class MainTimeBlock;
class Project;

namespace Effect {
class DynamicProperty;
class Node;
class TimeBlock;
} // namespace Effect
} // namespace Kyed

namespace SampleProduction {

using Kyed::Effect::Node;

// One key of an animation: the absolute project time and one value per component.
struct Key {
    std::uint64_t time;
    std::vector<float> values;
};

// The span [start, start + length) of a property block, in project milliseconds.
struct Span {
    std::uint64_t start;
    std::uint64_t length;
};

// How float curves pass from key to key (the values of the simple curve's record).
enum class Curve : std::int32_t { Hold = 0, Linear = 1, Smooth = 2 };

class ProjectBuilder {
public:
    explicit ProjectBuilder(Kyed::Project& project);
    ProjectBuilder(const ProjectBuilder&) = delete;
    ProjectBuilder& operator=(const ProjectBuilder&) = delete;
    ~ProjectBuilder();

    // ---- Nodes. ----

    // A new node of the registered key, carrying name as its instance name (none when empty).
    Node* node(const std::string& key, const std::string& name = "");
    // Connects source to the first empty sink of the parent's input, appending a sink when none
    // is empty (inputs with a fixed sink, such as a toggle's, are made holding it).
    void connect(Node* parent, std::uint32_t input, Node* source);
    // Connects source to the sink the parent's input already holds at index sink (inputs of a
    // fixed number of sinks).
    void connectSink(Node* parent, std::uint32_t input, std::uint32_t sink, Node* source);
    // Points the link node at target.
    void link(Node* linkNode, Node* target);

    // ---- Property values. ----

    // A float or bounded float property (the bounded kind clamps).
    void setFloat(Node* node, std::uint32_t index, float value);
    // A vector property, one value per component.
    void setVector(Node* node, std::uint32_t index, const std::vector<float>& values);
    // A colour property, stored as hue, saturation and value (and alpha when it has one).
    void setHsv(Node* node, std::uint32_t index, const std::vector<float>& hsva);
    // An integer, bounded integer (the bounded kind clamps) or enumeration property.
    void setInt(Node* node, std::uint32_t index, std::int32_t value);
    void setBool(Node* node, std::uint32_t index, bool value);
    // A static text property.
    void setText(Node* node, std::uint32_t staticIndex, const std::string& text);
    // A static file property: a file name that the player reads through data.ky.
    void setFile(Node* node, std::uint32_t staticIndex, const std::string& path);
    // A static integer, bounded integer (clamped) or enumeration property, and a static bool
    // property.
    void setStaticInt(Node* node, std::uint32_t staticIndex, std::int32_t value);
    void setStaticBool(Node* node, std::uint32_t staticIndex, bool value);
    // A static float or bounded float property (the bounded kind clamps).
    void setStaticFloat(Node* node, std::uint32_t staticIndex, float value);
    // A static layers property: the mask of the model layers it selects.
    void setLayers(Node* node, std::uint32_t staticIndex, std::uint32_t mask);
    // A static shader-options property: the bank's lighting model and option flags.
    void setShaderOptions(Node* node, std::uint32_t staticIndex, std::int32_t model,
                          std::uint32_t flags);

    // ---- Effects and channels. ----

    // An effect holding the graph under root (one root, at the canvas origin) and drawing output.
    Kyed::EffectGroup* effect(const std::string& name, Node* root, Node* output);
    // A new main channel, after the ones made before.
    Kyed::MainChannel* channel(const std::string& name);
    // A main time block placing effect on channel over [start, start + length).
    Kyed::MainTimeBlock& place(Kyed::MainChannel* channel, Kyed::EffectGroup* effect,
                               std::uint64_t start, std::uint64_t length);

    // ---- Animation: one property block of the node's dynamic property index inside block. ----

    // A float curve (float, bounded float, vector or colour properties: one value per component
    // in each key).
    void animate(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
                 Curve curve, const std::vector<Key>& keys);
    // Points of a bool property, each in force until the next.
    void animateBool(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
                     const std::vector<std::pair<std::uint64_t, bool>>& points);
    // Points of an integer property (integer events within the block's range), each in force
    // until the next.
    void animateInt(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
                    const std::vector<std::pair<std::uint64_t, std::int32_t>>& points);
    // Points of an enumeration property, each the value of one of its domain's choices and in
    // force until the next.
    void animateEnum(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index, Span span,
                     const std::vector<std::pair<std::uint64_t, std::int32_t>>& points);

    // Hands every effect and channel to the project. Fails when a node made here is not reachable
    // from an effect's root (such a node would not be written).
    void finish();

private:
    Kyed::Effect::DynamicProperty& dynamicProp(Node* node, std::uint32_t index) const;
    void insert(Kyed::MainTimeBlock& block, Node* node, std::uint32_t index,
                std::unique_ptr<Kyed::Effect::TimeBlock> propertyBlock);

    Kyed::Project& project_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::unique_ptr<Kyed::EffectGroup>> effects_;
    std::vector<std::unique_ptr<Kyed::MainChannel>> channels_;
};

} // namespace SampleProduction
