#pragma once
// A capture's part of a split render ("--part K/N"): the render it belongs to and where its frames
// lie in the whole, from the render's plan (player/capture/render_split.h).
//
// The plan is measured by drawing frames of the production, which leaves the nodes' state (and
// what they share) as those frames left it, where a part must start as the whole capture did:
// so the part that finds no plan has a child process measure it and place it, and draws its own
// frames on a production that has drawn nothing else. The children of parts started at once take
// turns (a lock on the plan's folder): the first measures, the others find its plan.

#include "player/capture/frame_capture.h"
#include "player/capture/render_part.h"
#include "player/linux/options/options.h"
#include "player/linux/options/production_span.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

namespace Kyed {
class Project;
}

// The child that made the plan, which goes on to encode the render's whole sound track beside the
// parts when the target's sound cannot be joined as it is (AAC, in .mp4, .m4v and .mov): encoded
// once, as a whole capture encodes it, the join copies it (soundName in render_split.h). The
// child is waited for when this goes.
class PlanMaker {
public:
    explicit PlanMaker(pid_t child = -1) : child_(child) {}
    ~PlanMaker();
    PlanMaker(PlanMaker&& other) noexcept : child_(other.child_) { other.child_ = -1; }
    PlanMaker& operator=(const PlanMaker&) = delete;

private:
    pid_t child_;
};

// Makes sure the plan of the options' split render is beside its target: when there is none, a
// child process loads the production (load, on a GL context of its own; null when the user
// stopped), measures it and places the plan, saying so on messages. Throws std::runtime_error
// with the message for the user when it could not.
PlanMaker makeCapturePlan(const PlayerOptions& options,
                          const std::function<std::unique_ptr<Kyed::Project>()>& load,
                          std::ostream& messages);

// The record of the options' part of the capture of span (wholeFrames frames) at size, from the
// plan beside the target, its sound not yet set. Throws std::runtime_error with the message for
// the user.
Kyed::PartRecord capturePart(const PlayerOptions& options, const ProductionSpan& span,
                             std::uint64_t wholeFrames, const Kyed::CaptureSize& size);

// The size of the options' capture.
Kyed::CaptureSize captureSize(const PlayerOptions& options);
