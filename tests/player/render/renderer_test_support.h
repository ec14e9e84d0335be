#pragma once
// Test support for the frame renderer: a drawing node with one animated probe property that
// writes what happens to it (preload, resources, evaluations, drawing) into a journal, a link node,
// and a stage that builds projects in memory: effects with one output, channels, main time blocks
// and property blocks.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/kept_node_state.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/static_property.h"
#include "effect/core/streams/draw_source.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "tests/player/project/timeline_test_support.h"
#include "tests/support/draw_link.h"
#include "tests/support/gl_state_test_support.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace RendererTest {

using Kyed::EffectGroup;
using Kyed::MainTimeBlock;
using Kyed::Effect::Node;

using Journal = std::vector<std::string>;

// A dynamic property whose value is the time at which it was last evaluated. Each evaluation is
// journaled as "<node>:eval <property block start>@<time>".
class ProbeProperty : public Kyed::Effect::DynamicProperty {
public:
    void attach(const char* owner, Journal* journal) {
        owner_ = owner;
        journal_ = journal;
    }
    std::uint64_t value() const { return value_; }

    void write(Kyed::DemoWriter&) const override {}
    void read(Kyed::DemoReader&) override {}
    const char* name() const override { return "probe"; }
    std::unique_ptr<Kyed::Effect::TimeBlock> newBlock(std::uint64_t start,
                                                      std::uint64_t length) const override {
        return TimelineTest::span(start, length);
    }
    bool evaluate(Kyed::Effect::TimeBlock& block, std::uint64_t t) override {
        if (journal_ != nullptr)
            journal_->push_back(std::string(owner_) + ":eval " + std::to_string(block.start()) +
                                "@" + std::to_string(t));
        const bool changed = value_ != t;
        value_ = t;
        return changed;
    }
    bool acceptsBlock(const Kyed::Effect::TimeBlock* block) const override {
        return block != nullptr;
    }
    void save() override { saved_ = value_; }
    void restore() override { value_ = saved_; }
    bool unchangedSinceSave() const override { return value_ == saved_; }

private:
    const char* owner_ = "";
    Journal* journal_ = nullptr;
    std::uint64_t value_ = 0;
    std::uint64_t saved_ = 0;
};

using ProbeNodeBase = Kyed::Effect::NodeImpl<
    Kyed::Effect::DrawSource, Kyed::Effect::InputTypes<Kyed::Effect::DrawSink>,
    Kyed::Effect::Detail::EmptyTypes<void>, Kyed::Effect::DynamicPropTypes<ProbeProperty>>;

// A drawing node that draws its sources in order and then runs its own drawing action. Its
// journal entries start with its label; a null journal records nothing.
class ProbeNode : public ProbeNodeBase, public Kyed::Effect::KeptNodeState {
public:
    ProbeNode(std::string label, Journal* journal) : label_(std::move(label)), journal_(journal) {
        typedInput<0>()->configure("in", 0, 0, 0);
        property().attach(label_.c_str(), journal_);
    }

    const char* label() const override { return label_.c_str(); }
    void preload() override { note("preload"); }
    void createResources() override { note("create"); }
    void releaseResources() override { note("release"); }
    void blockEnded() override { note("ended"); }
    void blockResumed() override { note("resumed"); }
    void dynamicPropChanged(Kyed::Effect::DynamicProperty*) override {
        note("changed");
        if (changed)
            changed();
    }
    void render() override {
        auto& in = *typedInput<0>();
        for (std::uint32_t i = 0; drawsSources && i < in.sinkCount(); ++i) {
            if (Node* source = in.sink(i)->source())
                source->render();
        }
        note("draw");
        if (draw)
            draw();
    }

    ProbeProperty& property() { return *typedDynamicProp<0>(); }
    // Appends a sink holding source (which the node then owns, unless it is reached by a link).
    void feedFrom(Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }

    // Run when the node draws, after its sources (which it draws only while drawsSources is set).
    std::function<void()> draw;
    // Run when its property changes.
    std::function<void()> changed;
    bool drawsSources = true;
    // The event ("preload", "create", "release", "changed" or "draw") at which the node throws
    // std::runtime_error("<label> failed"); none when empty.
    std::string failAt;

private:
    void note(const char* what) {
        if (journal_ != nullptr)
            journal_->push_back(label_ + ":" + what);
        if (failAt == what)
            throw std::runtime_error(label_ + " failed");
    }

    std::string label_;
    Journal* journal_;
};

// A drawing link standing for another node.
using LinkNode = KyTest::DrawLink;

// A project built in memory, with the journal its probe nodes write to. The journal outlives the
// project, whose destruction releases the active nodes.
struct Stage {
    Journal journal;
    Kyed::Project project;

    // A new probe node feeding from sources in order (owned by the graph it is placed in).
    ProbeNode* node(const std::string& label, std::vector<Node*> sources = {}) {
        auto* made = new ProbeNode(label, &journal);
        for (Node* source : sources)
            made->feedFrom(source);
        return made;
    }
    // An effect whose only root and output is output (which it takes over).
    EffectGroup* effect(Node* output) {
        auto* made = new EffectGroup(&project, output->name());
        made->addRoot(std::make_unique<EffectGroup::NodeRef>(output, 0, 0));
        made->setOutput(output);
        project.addEffect(made);
        return made;
    }
    // Places effect on channel (made as needed) over [start, start + length).
    MainTimeBlock& place(std::size_t channel, std::uint64_t start, std::uint64_t length,
                         EffectGroup* placed) {
        auto& channels = project.channels();
        while (channels.size() <= channel)
            channels.push_back(std::make_unique<Kyed::MainChannel>());
        auto* block = new MainTimeBlock(start, length, placed);
        std::unique_ptr<Kyed::Effect::TimeBlock> owned(block);
        EXPECT_NE(channels[channel]->blocks().insert(owned), channels[channel]->blocks().end());
        return *block;
    }
    // Animates node's probe inside block over [start, start + length).
    static void animate(MainTimeBlock& block, Node* node, std::uint64_t start,
                        std::uint64_t length) {
        TimelineTest::put(block, node, 0, start, length);
    }
    // The journal entries that contain `part`, in order; the journal is emptied.
    std::vector<std::string> take(const std::string& part = "") {
        std::vector<std::string> taken;
        for (const std::string& entry : journal) {
            if (entry.find(part) != std::string::npos)
                taken.push_back(entry);
        }
        journal.clear();
        return taken;
    }
};

// GL tests of the renderer: the window's frame buffer is the target, with a 64 x 64 viewport.
class RendererGlTest : public KyTest::GlStateTest {
protected:
    void SetUp() override {
        KyTest::GlStateTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        glStateCache.bindFramebuffer(0);
        glStateCache.setViewport(0, 0, 64, 64);
    }
};

} // namespace RendererTest
