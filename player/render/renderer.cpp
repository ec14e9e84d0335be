/*
 * Drawing a frame, a single node or a preview all goes through renderFrame, told apart by the kind
 * and by which of block, node and evaluateAll are passed on. Setup and release of kept nodes are
 * here too.
 */
#include "player/render/renderer.h"

#include "effect/core/graph/node.h"
#include "player/project/project.h"

namespace Kyed {

namespace {

// Buckets a node set starts with.
constexpr std::size_t initialBuckets = 10;

} // namespace

Renderer::Renderer(Project& project)
    : project_(&project), previousNodes_(initialBuckets), visited_(initialBuckets) {}

Renderer::~Renderer() {
    // Reads the project, which must therefore still exist when the renderer is destroyed.
    const OrderedNodeSet& active = project_->activeNodes();
    for (Effect::Node* node : keptNodes_) {
        if (!active.contains(node))
            node->setActive(false);
    }
}

// Only stores the numbers; no GL work happens here.
void Renderer::setOutputSize(std::int32_t width, std::int32_t height) {
    outputWidth_ = width;
    outputHeight_ = height;
}

bool Renderer::render(std::uint64_t time, std::uint64_t wallClock) {
    return renderFrame(time, wallClock, FrameKind::Playback, nullptr, nullptr, false);
}

bool Renderer::renderNode(std::uint64_t time, std::uint64_t wallClock, Effect::Node* node,
                          bool evaluateAll) {
    return renderFrame(time, wallClock, FrameKind::Node, nullptr, node, evaluateAll);
}

// evaluateAll is fixed to false; only renderNode lets the caller choose it.
bool Renderer::renderPreview(std::uint64_t time, std::uint64_t wallClock,
                             const MainTimeBlock* block, Effect::Node* node) {
    return renderFrame(time, wallClock, FrameKind::Preview, block, node, false);
}

} // namespace Kyed
