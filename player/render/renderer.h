#pragma once
// Kyed::Renderer: draws one frame of a project at a given project time.
//
// Each frame it decides which nodes are needed now or soon: the nodes upstream of the output of
// every main time block from the one at the frame time up to those starting within the project's
// look-ahead span are preloaded, those of the blocks covering the time are activated, and nodes no
// longer listed are released. It brings every animated property of the nodes in use to its value
// at that time, first playing to their end state the main time blocks passed since the last
// evaluated time (a move backwards replays from time 0). It then draws the output node of the
// effect that each main channel places at that time, in channel order, and clears the frame to
// opaque black only when no channel draws. The frame goes through the output stage
// (Kyed::SrgbFramebuffer) when the sRGB transfer must be done by shader or the frame has a size
// of its own, and the GL state is left as it was found.
//
// While a frame is drawn the stamp clock answers one value taken at the frame's start, so every
// change stamp of the frame is equal, and the frame's time and wall clock are published through
// RenderStatics. A node shared by several effects (through links) is evaluated once per frame.
// Every walk over a graph visits each node once, so graphs that share nodes along many paths cost
// no more than their size.
//
// The nodes of a frame are preloaded, activated and released in the order in which the walks
// listed them, so two runs of one project make the same requests in the same order. The node sets
// come from pooled memory (player/project/node_set.h) and the work lists keep their capacity, so a
// frame of an unchanged project allocates nothing on the heap.
//
// Main thread only, with the GL context current.

#include "effect/core/graph/graph_walks.h"
#include "effect/core/scene/render_statics.h"
#include "player/project/node_set.h"
#include "player/project/ordered_node_set.h"
#include "player/project/track.h"
#include "player/render/srgb_framebuffer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Kyed {

class MainTimeBlock;
class Project;

namespace Effect {
class Node;
}

class Renderer : public RenderStatics {
public:
    // Draws project, which it does not own and which outlives it. Nothing is listed or prepared
    // yet.
    explicit Renderer(Project& project);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Leaves the nodes listed by the last frame as they are (the project deactivates its active
    // nodes itself) and releases the nodes it keeps (keepResources) that are not among them.
    ~Renderer();

    // Draws every frame off-screen at this size, scaled into the caller's viewport; a width of 0
    // or less means the frame takes the caller's viewport size.
    void setOutputSize(std::int32_t width, std::int32_t height);

    // One frame of the whole project at project time `time` (ms); `wallClock` is published to the
    // nodes. Answers whether a node asked for a redraw. A frame with an empty viewport (a
    // minimised window) draws and changes nothing. An exception from a node or from the output
    // stage passes on after the GL state and the stamp clock are put back; the frame is then not
    // shown.
    bool render(std::uint64_t time, std::uint64_t wallClock);

    // Previews, on the same machinery. renderNode draws node's graph alone (activated as the only
    // listed graph) over a cleared frame; with evaluateAll the project's current blocks are
    // evaluated first. renderPreview draws node as block would show it, or with a null node
    // block's effect.
    bool renderNode(std::uint64_t time, std::uint64_t wallClock, Effect::Node* node,
                    bool evaluateAll);
    bool renderPreview(std::uint64_t time, std::uint64_t wallClock, const MainTimeBlock* block,
                       Effect::Node* node);

    // A playback frame at `time` without drawing or activating: the blocks passed since the
    // last evaluated time are played to their end state, and every animated property of the
    // graphs of the blocks at that time takes its value there, its node told of each change, as
    // render would leave them. Meant for times between two frames, whose blocks are active.
    // Answers whether a node asked for a prepared frame at that time
    // (RenderStatics::requestPreparedFrame).
    bool evaluate(std::uint64_t time, std::uint64_t wallClock);

    // Evaluation without drawing. evaluateTo plays the main time blocks passed since the last
    // evaluated time to their end state and records t as evaluated (nothing when t is already
    // the evaluated time). catchUpFromStart plays every block passed between time 0 and t.
    // evaluateGraph evaluates node's graph for block at t.
    void evaluateTo(std::uint64_t t);
    void catchUpFromStart(std::uint64_t t);
    void evaluateGraph(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t);

    // Where the run-in of a part from fromMs to toMs begins: the frames from there up to fromMs,
    // drawn at the part's rate as a capture from the production's start draws them, bring every
    // node whose picture follows from earlier frames (Effect::FrameHistory) to the state that
    // capture has at fromMs. The earliest start of a run of blocks (joined across the look-ahead
    // span, and across a gap a little longer that may hold no frame at frames frameSpacingMs
    // apart at most) in which such a node stays activated and which meets the frames from that
    // start to fromMs; where a reading node's run meets the frames from that start to toMs, also
    // of every run of a publishing node that begins before that run ends; fromMs when there is
    // none. Not while a frame is drawn.
    std::uint64_t runInStart(std::uint64_t fromMs, std::uint64_t toMs,
                             std::uint64_t frameSpacingMs);

    // Releases every node listed by the last frame and empties the list; with keepResources, every
    // node kept too.
    void deactivateAll();

    // From now on a node that the frames stop listing keeps its resources (its programs, targets,
    // textures and buffers) until the renderer goes or deactivateAll runs, instead of releasing
    // them: a block that comes again, in order or after a seek either way, makes nothing anew.
    // The node's own state is still reset at its block's end and set up again when it comes back
    // (Effect::KeptNodeState), as a release and an activation would. The production is then held
    // in memory whole, as a player that prepares every frame needs.
    void keepResources();
    bool keepsResources() const { return keepResources_; }

    // Calls visitor (a callable bool (Effect::Node*)) on node and then, depth first, on the
    // source of every sink of every input, in order, until one answers true (the answer). With
    // followLinks a link is replaced by its target, and a link without one ends its branch. A
    // node reached along several paths is visited once per path.
    template <class Visitor>
    static bool visitUpstream(Effect::Node* node, Visitor&& visitor, bool followLinks) {
        return Effect::visit(node, std::forward<Visitor>(visitor), followLinks);
    }

private:
    enum class FrameKind { Playback, Node, Preview };

    // A node of a post-order walk with the position of the next sink to look at.
    struct WalkFrame {
        Effect::Node* node;
        std::uint32_t input;
        std::uint32_t sink;
    };

    // A main time block of the catch-up heap: its place in its channel's track, its end and the
    // channel's index.
    struct PassedBlock {
        Effect::Track::const_iterator position;
        std::uint64_t end;
        std::uint32_t channel;
    };

    // ---- The frame (renderer_frame.cpp). ----

    bool renderFrame(std::uint64_t time, std::uint64_t wallClock, FrameKind kind,
                     const MainTimeBlock* block, Effect::Node* root, bool evaluateAll);
    void prepareOutputStage();
    void drawContent(FrameKind kind, std::uint64_t t, const MainTimeBlock* block,
                     Effect::Node* root, bool evaluateAll);
    void drawNodePreview(std::uint64_t t, const MainTimeBlock* block, Effect::Node* node,
                         bool evaluateAll);
    void drawBlockPreview(std::uint64_t t, const MainTimeBlock& block);
    // Evaluates the graph of the block each channel places at t (its output, or without one its
    // roots).
    void evaluateChannels(std::uint64_t t);
    void renderChannels(std::uint64_t t);
    bool renderBlock(std::uint64_t t, const MainTimeBlock& block);
    // Drops the per-frame lists and marks (also after an exception).
    void endFrame() noexcept;

    // ---- Activation (renderer_activation.cpp). ----

    void activate(std::uint64_t t, Effect::Node* root);
    // A node the frames stop listing: released, or with keepResources kept, its own state reset
    // (Effect::KeptNodeState::blockEnded) when it has resources.
    void leave(Effect::Node* node);
    // A node to activate: activated, or when kept with its resources, its state set up again
    // (Effect::KeptNodeState::blockResumed).
    void enter(Effect::Node* node);
    // Adds every node upstream of root (links followed) to the project's active nodes; with
    // record, the nodes new to the set are also appended to activationOrder_.
    void listUpstream(Effect::Node* root, bool record);

    // ---- Catch-up (renderer_catch_up.cpp). ----

    void catchUp(std::uint64_t from, std::uint64_t to);
    void pushPassedBlock(Effect::Track::const_iterator position, std::uint32_t channel);
    void catchUpBlock(const MainTimeBlock& block);
    void catchUpNode(Effect::Node* node, const MainTimeBlock& block);

    // ---- Evaluation (renderer_evaluation.cpp). ----

    // Evaluates each animated property of node for the frame time t from its track in block
    // (blocks ended by t at their last millisecond, the block covering t at t, a first block not
    // yet begun at its start) and tells the node of every value that changed. With t at the end of
    // time every block is evaluated at its last millisecond: the catch-up of a passed block.
    static void evaluateProperties(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t);
    // Evaluates the properties of every node upstream of node not yet evaluated in this frame,
    // sources first, for block at t. The evaluated flag marks the nodes evaluated in this frame
    // (evaluatedOrder_ lists them) outside drawing.
    void evaluateNode(Effect::Node* node, const MainTimeBlock& block, std::uint64_t t);
    // Around drawing: clears the flag of every node evaluated in this frame, so that drawing
    // starts with clear flags, and marks them again afterwards. Drawing reaches only evaluated
    // nodes, so no flag that it sets stays on any other node.
    void clearEvaluatedFlags() noexcept;
    void markEvaluated() noexcept;
    // Clears the evaluated flag of every node upstream of root (links followed).
    void clearFlagsUpstream(Effect::Node* root);
    // Clears the flags and forgets which nodes were evaluated.
    void endEvaluation() noexcept;

    // ---- Walks (renderer_walks.h). ----

    // Pre-order from root, links replaced by their targets: a node that enter (node) refuses is
    // skipped with its sources, visit runs on the others.
    template <class Enter, class Visit>
    void walkPreOrder(Effect::Node* root, Enter&& enter, Visit&& visit);
    // Post-order (sources first) with the same marking.
    template <class Enter, class Finish>
    void walkPostOrder(Effect::Node* root, Enter&& enter, Finish&& finish);

    Project* project_;
    // The nodes listed for the previous frame while a frame activates; empty between frames.
    OrderedNodeSet previousNodes_;
    // The marks of one walk.
    NodeSet visited_;
    // The nodes of the blocks covering the frame time, in the order of their activation.
    std::vector<Effect::Node*> activationOrder_;
    // The nodes evaluated in this frame, in evaluation order.
    std::vector<Effect::Node*> evaluatedOrder_;
    // The catch-up walk's work list (a binary heap) and its end positions, one per channel.
    std::vector<PassedBlock> blockHeap_;
    std::vector<Effect::Track::const_iterator> cursors_;
    // The stacks of the walks.
    std::vector<Effect::Node*> walkStack_;
    std::vector<WalkFrame> frameStack_;
    // With keepResources: every node that left the listed set with its resources kept.
    OrderedNodeSet keptNodes_;
    bool keepResources_ = false;
    SrgbFramebuffer outputStage_;
    std::int32_t outputWidth_ = 0;
    std::int32_t outputHeight_ = 0;
};

} // namespace Kyed
