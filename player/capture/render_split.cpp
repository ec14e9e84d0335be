/*
 * Chooses the frames where the parts of a split render meet, and keeps that choice in a plan file
 * which the parts share. Frame costs are summed so that a stretch costs one subtraction; a limit
 * on a part's cost is halved towards the least that still lets the parts cover the render, and the
 * boundaries are then read back from the end. sharedPlan looks for a plan first and calls make
 * only when there is none. Of several parts that make one at once, the first to place its file
 * wins and the others read that file.
 */
#include "player/capture/render_split.h"

#include "base/text.h"
#include "player/capture/file_placing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Kyed {

namespace {

constexpr const char* planHeading = "ky render plan 1";

// The limit of four digits keeps std::stoul within range, so it cannot throw, and the digit test
// refuses the signs and spaces that it would skip. Leading zeros pass: "0012" reads as 12. On
// failure value is left as it was.
bool readBoundedNumber(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::uint32_t>(std::stoul(text));
    return true;
}

// Entry f is the cost of the frames before f, so frames [a, b) cost sums[b] - sums[a]. Costs 2, 3,
// 4 give 0, 2, 5, 9, and frames 1 and 2 cost 9 - 2 = 7.
std::vector<double> prefixSums(const std::vector<double>& frameCost) {
    std::vector<double> sums(frameCost.size() + 1, 0.0);
    for (std::size_t f = 0; f < frameCost.size(); ++f)
        sums[f + 1] = sums[f] + frameCost[f];
    return sums;
}

std::runtime_error failure(const std::string& path, const std::string& what) {
    return std::runtime_error(printableName(path) + ": " + what);
}

// Returns nothing only when no file is there, which sharedPlan takes as leave to make a plan.
// Other failures to open throw, among them a symbolic link at path, which O_NOFOLLOW refuses.
std::optional<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw failure(path, std::string("the plan cannot be read: ") + std::strerror(errno));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // A plan is a few lines: a large file there is no plan.
        if (text.size() > 64 * 1024)
            break;
    }
    ::close(fd);
    return text;
}

// A write may take fewer bytes than it was given, so each turn goes on from done; one interrupted
// by a signal is tried again.
void writeAll(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw failure(path, std::string("the plan cannot be written: ") + std::strerror(errno));
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace

std::optional<PartNumber> readPartNumber(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    PartNumber part;
    if (!readBoundedNumber(text.substr(0, slash), part.index) ||
        !readBoundedNumber(text.substr(slash + 1), part.count))
        return std::nullopt;
    return part;
}

std::string partNumberFault(PartNumber part) {
    // N is judged before K, so "1/0" is told that N must be 1 or more, not that 1 is more than 0.
    if (part.count == 0)
        return "the number of parts, N, must be 1 or more";
    if (part.count > maximumPartCount)
        return std::to_string(part.count) + " parts are more than " +
               std::to_string(maximumPartCount) + ", the most a render is split into";
    if (part.index == 0)
        return "the parts count from 1";
    if (part.index > part.count)
        return std::to_string(part.index) + " is more than " + std::to_string(part.count) +
               ", the number of parts";
    return {};
}

std::optional<PartNumber> parsePartNumber(const std::string& text) {
    const std::optional<PartNumber> part = readPartNumber(text);
    if (!part || !partNumberFault(*part).empty())
        return std::nullopt;
    return part;
}

std::string partName(const std::string& target, PartNumber part, const std::string& extension) {
    std::string index = std::to_string(part.index);
    const std::string count = std::to_string(part.count);
    // Pads K with zeros to the width of N: 7 of 12 becomes "07". K must not exceed N, since the
    // unsigned difference of the lengths would wrap for 10 of 9.
    index.insert(0, count.size() - index.size(), '0');
    return target + "." + index + "of" + count + extension;
}

std::string planName(const std::string& target, std::uint32_t count) {
    return target + "." + std::to_string(count) + "parts.plan";
}

std::string soundName(const std::string& target, std::uint32_t count) {
    return target + "." + std::to_string(count) + "parts.sound.mp4";
}

namespace {

// For each frame s, the furthest end of a part from s that costs at most limit: its run-in and its
// frames.
std::vector<std::uint64_t> furthestEnds(const std::vector<double>& sums,
                                        const std::vector<std::uint64_t>& runIn, double limit) {
    const std::uint64_t frames = sums.size() - 1;
    std::vector<std::uint64_t> ends(frames);
    for (std::uint64_t s = 0; s < frames; ++s) {
        // A part [s, e) costs sums[e] - sums[runIn[s]], so it keeps to the limit while sums[e] is
        // at most this budget.
        const double budget = sums[runIn[s]] + limit;
        // The search finds the first end that is too dear, and the one before it is the furthest
        // allowed. With sums 0, 2, 5, 9, a start at 1, a run-in from 0 and limit 5, past is at 3
        // and ends[1] is 2. When even one frame is too dear, ends[s] is s: no part can start
        // there. The search needs sums that never fall, so no cost may be negative.
        const auto past =
            std::upper_bound(sums.begin() + static_cast<std::ptrdiff_t>(s + 1), sums.end(), budget);
        ends[s] = static_cast<std::uint64_t>(past - sums.begin()) - 1;
    }
    return ends;
}

// The frames where exactly j parts of at most the limit's cost can end, for j from 0 to count:
// a part from s ends anywhere after s up to ends[s].
std::vector<std::vector<bool>> reachable(const std::vector<std::uint64_t>& ends,
                                         std::uint32_t count) {
    const std::uint64_t frames = ends.size();
    std::vector<std::vector<bool>> layers(count + 1, std::vector<bool>(frames + 1, false));
    // No parts at all end only at frame 0, the start of the render.
    layers[0][0] = true;
    for (std::uint32_t j = 0; j < count; ++j) {
        // The furthest end of a part from any start before e that j parts reach.
        std::uint64_t furthest = 0;
        bool any = false;
        // One running maximum is enough: e can be reached exactly when some start before it has
        // ends[s] >= e. Each layer thus takes one pass over the frames instead of one per start.
        // The start e - 1 is taken in before e is decided, so a part always holds at least one
        // frame.
        for (std::uint64_t e = 1; e <= frames; ++e) {
            const std::uint64_t s = e - 1;
            if (layers[j][s]) {
                furthest = any ? std::max(furthest, ends[s]) : ends[s];
                any = true;
            }
            layers[j + 1][e] = any && furthest >= e;
        }
    }
    return layers;
}

// Whether count parts reach the last frame (reachable's last layer, with two rows).
bool reachesTheEnd(const std::vector<std::uint64_t>& ends, std::uint32_t count) {
    // Two rows do here because the halving asks only for yes or no, many times over; the whole
    // table is built once, for the limit finally chosen.
    const std::uint64_t frames = ends.size();
    std::vector<bool> layer(frames + 1, false);
    std::vector<bool> next(frames + 1, false);
    layer[0] = true;
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint64_t furthest = 0;
        bool any = false;
        for (std::uint64_t e = 1; e <= frames; ++e) {
            if (layer[e - 1]) {
                furthest = any ? std::max(furthest, ends[e - 1]) : ends[e - 1];
                any = true;
            }
            next[e] = any && furthest >= e;
        }
        // After the first swap this row is the old one, where frame 0 is set. Left so, frame 0
        // would count as reached by two parts, one of them empty. The other entries are all
        // overwritten above.
        next[0] = false;
        layer.swap(next);
    }
    return layer[frames];
}

} // namespace

std::vector<std::uint64_t>
splitBoundaries(const std::vector<double>& frameCost, std::uint32_t count,
                const std::function<std::uint64_t(std::uint64_t)>& runInFirst) {
    const std::uint64_t frames = frameCost.size();
    const std::vector<double> sums = prefixSums(frameCost);
    // Asked once per frame and kept, since every halving step needs them. Each is held to at most
    // f, so a run-in never begins after its part.
    std::vector<std::uint64_t> runIn(frames);
    for (std::uint64_t f = 0; f < frames; ++f)
        runIn[f] = std::min(runInFirst(f), f);
    // The least cost of the slowest part that count parts reach, found by halving: every part
    // then costs at most that, its run-in included, and where a part starts inside a scene's
    // history matters as much as how many frames it holds.
    double low = 0;
    // The whole render's cost is a limit that count parts can keep, given count <= frames. high
    // moves only to limits that were reached, so a way to the end exists for it when the loop
    // stops.
    double high = sums[frames];
    for (int step = 0; step < 64 && high - low > 1e-9 * high; ++step) {
        const double middle = (low + high) / 2;
        if (reachesTheEnd(furthestEnds(sums, runIn, middle), count))
            high = middle;
        else
            low = middle;
    }
    // Worked out again for high, because the last limit tried may have been one that failed.
    const std::vector<std::uint64_t> ends = furthestEnds(sums, runIn, high);
    const std::vector<std::vector<bool>> layers = reachable(ends, count);
    // From the end back: each part's start, the latest that the parts before it reach.
    std::vector<std::uint64_t> boundaries(count + 1, 0);
    boundaries[count] = frames;
    for (std::uint32_t j = count; j > 1; --j) {
        // The start must be a frame that j - 1 parts can reach and from which one part can reach
        // end. Four frames of cost 1 in two parts without run-in give a limit of 2: start 3 fails,
        // as one part ends at 2 at the furthest, and start 2 holds, so the boundaries are 0, 2, 4.
        const std::uint64_t end = boundaries[j];
        std::uint64_t start = end - 1;
        while (start > 0 && !(layers[j - 1][start] && ends[start] >= end))
            --start;
        boundaries[j - 1] = start;
    }
    return boundaries;
}

std::vector<double> partCosts(const std::vector<double>& frameCost,
                              const std::vector<std::uint64_t>& boundaries,
                              const std::function<std::uint64_t(std::uint64_t)>& runInFirst) {
    const std::vector<double> sums = prefixSums(frameCost);
    std::vector<double> costs;
    // Written as k + 1 < size so that an empty list gives no costs instead of wrapping below zero.
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const std::uint64_t first = boundaries[k];
        // The run-in is held to first as in splitBoundaries, so both weigh a part alike. With
        // frames of cost 1, a part [2, 4) whose run-in starts at 1 costs 4 - 1 = 3.
        costs.push_back(sums[boundaries[k + 1]] - sums[std::min(runInFirst(first), first)]);
    }
    return costs;
}

// Three lines, the last such as "boundaries 0 2 4". The render's text must hold no line break,
// because parsePlan takes it back as a single line.
std::string planText(const SplitPlan& plan) {
    std::string text = std::string(planHeading) + "\nrender " + plan.render + "\nboundaries";
    for (const std::uint64_t b : plan.boundaries)
        text += " " + std::to_string(b);
    return text + "\n";
}

std::optional<SplitPlan> parsePlan(const std::string& text) {
    std::istringstream lines(text);
    std::string heading;
    std::string render;
    std::string boundaries;
    if (!std::getline(lines, heading) || heading != planHeading || !std::getline(lines, render) ||
        render.compare(0, 7, "render ") != 0 || !std::getline(lines, boundaries) ||
        boundaries.compare(0, 10, "boundaries") != 0)
        return std::nullopt;
    SplitPlan plan;
    plan.render = render.substr(7);
    std::istringstream numbers(boundaries.substr(10));
    std::uint64_t b = 0;
    while (numbers >> b)
        plan.boundaries.push_back(b);
    // Reading stops at the end of the line or at something that is no number; only the first
    // leaves the stream at its end, so "0 2 x" is refused. A line without numbers passes here with
    // an empty list, which sharedPlan then refuses.
    if (!numbers.eof())
        return std::nullopt;
    return plan;
}

SplitPlan sharedPlan(const std::string& path, const std::string& render, std::uint32_t count,
                     std::uint64_t frameCount, const std::function<SplitPlan()>& make) {
    // The same checks serve a plan found at the start and one that another part placed meanwhile.
    const auto usable = [&](const std::string& text) {
        const std::optional<SplitPlan> plan = parsePlan(text);
        if (!plan)
            throw failure(path, "not a plan of parts (remove it)");
        if (plan->render != render)
            throw failure(path, "the plan of another render: " + plan->render +
                                    " (this one: " + render + "; remove the plan and its parts)");
        // The size is compared first, so front and back are not asked of an empty list. The loop
        // below then demands rising boundaries, which rules out empty parts.
        bool valid = plan->boundaries.size() == count + 1 && plan->boundaries.front() == 0 &&
                     plan->boundaries.back() == frameCount;
        for (std::size_t k = 1; valid && k < plan->boundaries.size(); ++k)
            valid = plan->boundaries[k] > plan->boundaries[k - 1];
        if (!valid)
            throw failure(path, "a damaged plan (remove it and the parts made with it)");
        return *plan;
    };
    if (const std::optional<std::string> text = readFile(path))
        return usable(*text);
    const SplitPlan plan = make();
    // Written whole under a name of its own, then given the plan's name unless a plan took it.
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the name it chose into temporary. The file lies in the plan's own folder, so
    // the rename stays within one directory.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw failure(path, std::string("the plan cannot be written: ") + std::strerror(errno));
    try {
        writeAll(fd, planText(plan), path);
        ::close(fd);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::chmod(temporary.c_str(), 0644);
    // The mode was widened before this step, since mkstemp gives access to the owner alone and
    // other parts may read the plan as soon as it has its name.
    if (renameWithoutReplacing(temporary, path))
        return plan;
    // Kept before unlink can change errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    // EEXIST means that another part's plan took the name first; that plan is read and checked in
    // place of the one made here.
    if (error != EEXIST)
        throw failure(path, std::string("the plan cannot be placed: ") + std::strerror(error));
    if (const std::optional<std::string> text = readFile(path))
        return usable(*text);
    throw failure(path, "the plan went away while it was placed");
}

} // namespace Kyed
