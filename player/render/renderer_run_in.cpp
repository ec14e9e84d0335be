// The run-in of a part: how far before its start the frames its nodes' history comes from begin.

#include "effect/core/graph/frame_history.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "player/render/renderer_walks.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Kyed {

namespace {

struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// A node with a history of frames and the spans in which it stays activated: those of the blocks
// whose graphs hold it, joined where the next begins within the look-ahead span after one ends
// (the node is listed throughout and keeps its state), or so little later that no frame may fall
// in the gap's first part, before the next block comes within the look-ahead span, where the node
// is listed by neither and released: less than the frames' spacing. The joins may take in a gap
// in which the node was released after all: a run-in that starts earlier than it must gives the
// same frames, drawn at the same times as the capture from the production's start draws them.
struct NodeHistory {
    Effect::FrameHistory::Kind kind;
    std::vector<Span> runs;
};

void joinRuns(std::vector<Span>& spans, std::uint64_t lookAhead, std::uint64_t frameSpacingMs) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> runs;
    for (const Span& span : spans) {
        if (!runs.empty() &&
            span.start - std::min(span.start, runs.back().end) < lookAhead + frameSpacingMs)
            runs.back().end = std::max(runs.back().end, span.end);
        else
            runs.push_back(span);
    }
    spans.swap(runs);
}

} // namespace

std::uint64_t Renderer::runInStart(std::uint64_t fromMs, std::uint64_t toMs,
                                   std::uint64_t frameSpacingMs) {
    std::unordered_map<Effect::Node*, NodeHistory> histories;
    for (const auto& channel : project_->channels()) {
        for (auto position = channel->blocks().begin(); position != channel->blocks().end();
             ++position) {
            const MainTimeBlock& block = mainBlockAt(position);
            const EffectGroup* effect = block.effect();
            if (effect == nullptr || effect->output() == nullptr || block.length() == 0)
                continue;
            const std::uint64_t start = block.start();
            const std::uint64_t end = blockEnd(block);
            visited_.clear();
            walkPreOrder(effect->output(), marksIn(visited_), [&](Effect::Node* node) {
                if (const auto* history = dynamic_cast<const Effect::FrameHistory*>(node)) {
                    NodeHistory& entry = histories.try_emplace(node).first->second;
                    entry.kind = history->frameHistory();
                    entry.runs.push_back({start, end});
                }
            });
            visited_.clear();
        }
    }
    for (auto& entry : histories)
        joinRuns(entry.second.runs, project_->headerSpan(), frameSpacingMs);

    // The frames from the start on are drawn as a capture from the production's start draws them:
    // a node activated in them starts its history there as it did then. It moves back to the start
    // of every run of a node that draws from its history and is activated at some time between it
    // and the part's start, and of every run of a publishing node that began before a run of a
    // reading node that meets the part or the run-in, until none moves it further.
    using Kind = Effect::FrameHistory::Kind;
    std::uint64_t start = fromMs;
    for (bool moved = true; moved;) {
        moved = false;
        const auto moveTo = [&](std::uint64_t earlier) {
            if (earlier < start) {
                start = earlier;
                moved = true;
            }
        };
        for (const auto& [node, history] : histories) {
            for (const Span& run : history.runs) {
                if (history.kind != Kind::reads) {
                    if (run.start <= fromMs && run.end > start)
                        moveTo(run.start);
                    continue;
                }
                if (run.start >= toMs || run.end <= start)
                    continue;
                for (const auto& [publisher, published] : histories) {
                    if (published.kind != Kind::publishes)
                        continue;
                    for (const Span& publishing : published.runs) {
                        if (publishing.start < run.end)
                            moveTo(publishing.start);
                    }
                }
            }
        }
    }
    return start;
}

} // namespace Kyed
