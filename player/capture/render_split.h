#pragma once
// A render split into parts that run at once, on one machine or many, each writing a file of its
// own that the join (capture_join.h) makes into the whole's file. The parts meet on frame times:
// part k holds the whole's frames [first(k), first(k + 1)). Where the boundaries lie follows from
// what each stretch of the production costs to draw, so that the slowest part takes little longer
// than the mean: a part draws its own frames and, unseen, the run-in that brings the nodes whose
// pictures follow from earlier frames to the whole's state at its start (frame_capture.h).
//
// Every part must split the same way, on whatever machine it runs and however fast that is, so
// the boundaries are chosen once: the first part that finds no plan beside the parts measures the
// production, chooses them and places the plan (a file made new, never replacing another); every
// other part, and a part run again, reads that plan. A plan made for another render (another
// production, size, rate, quality or span) is refused, never used or replaced.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Kyed {

// "--part K/N": the K-th of N parts, K from 1.
struct PartNumber {
    std::uint32_t index = 0;
    std::uint32_t count = 0;
};

// The most parts a render is split into.
constexpr std::uint32_t maximumPartCount = 999;

// "K/N" read as two numbers of at most four digits, whatever their values; nothing for text of
// another form.
std::optional<PartNumber> readPartNumber(const std::string& text);

// What keeps a part number read from being one of a render, for the user: "5 is more than 4, the
// number of parts", "parts count from 1"...; empty when 1 <= K <= N <= maximumPartCount.
std::string partNumberFault(PartNumber part);

// "K/N" read, with 1 <= K <= N <= maximumPartCount; nothing for anything else.
std::optional<PartNumber> parsePartNumber(const std::string& text);

// The name of part K of N of the render into target (a video file or a folder of frames): beside
// it, target's name and ".KofN", K in as many digits as N (so that the parts sort in order), then
// extension: "demo.mp4.2of4.mkv", "frames.07of12".
std::string partName(const std::string& target, PartNumber part, const std::string& extension);

// The name of the plan of a render into target split in count parts: "demo.mp4.4parts.plan".
std::string planName(const std::string& target, std::uint32_t count);

// The name of the whole sound track of that render, encoded once beside the parts for a target
// whose sound cannot be joined as it is (AAC): "demo.mp4.4parts.sound.mp4".
std::string soundName(const std::string& target, std::uint32_t count);

// Where the parts of a render of frameCount frames begin: count + 1 frame numbers, the first 0,
// the last frameCount, each part at least one frame. frameCost[f] is what drawing frame f costs;
// runInFirst(f) the first frame a part starting at f draws unseen before it (at most f). Each part
// costs its frames and its run-in; the boundaries make the costliest part as cheap as it can be.
// Needs count <= frameCount.
std::vector<std::uint64_t>
splitBoundaries(const std::vector<double>& frameCost, std::uint32_t count,
                const std::function<std::uint64_t(std::uint64_t)>& runInFirst);

// What each part of boundaries costs, its run-in included.
std::vector<double> partCosts(const std::vector<double>& frameCost,
                              const std::vector<std::uint64_t>& boundaries,
                              const std::function<std::uint64_t(std::uint64_t)>& runInFirst);

// A render's plan: the render it was made for (RenderIdentity::text) and its boundaries.
struct SplitPlan {
    std::string render;
    std::vector<std::uint64_t> boundaries;
};

// The plan's file text, and the plan read from one; nothing when the text is not a plan.
std::string planText(const SplitPlan& plan);
std::optional<SplitPlan> parsePlan(const std::string& text);

// The plan at path for render in count parts of frameCount frames: the one there when there is
// one, else the one make gives, placed there unless another part placed one meanwhile (then that
// one). Throws std::runtime_error naming path when the file there is no plan of this render or
// cannot be read or written.
SplitPlan sharedPlan(const std::string& path, const std::string& render, std::uint32_t count,
                     std::uint64_t frameCount, const std::function<SplitPlan()>& make);

} // namespace Kyed
