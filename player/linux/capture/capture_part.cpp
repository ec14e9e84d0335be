/*
 * Gives a part of a split render its range of frames, taken from a plan file that all the parts
 * share. makeCapturePlan must run first: if the plan is absent it forks a child, which measures
 * and places the plan, then reports through a pipe. capturePart then reads that plan in the parent
 * and fills in the part's record. Both sides build the render identity with the same function, so
 * the plan is placed and looked up under the same text.
 */
#include "player/linux/capture/capture_part.h"

#include "base/text.h"
#include "player/capture/capture_output.h"
#include "player/capture/capture_timing.h"
#include "player/capture/ffmpeg_command.h"
#include "player/capture/frame_costs.h"
#include "player/capture/render_split.h"
#include "player/front_end/title.h"
#include "player/linux/capture/capture_sound_track.h"
#include "player/linux/window/sdl_session.h"
#include "player/project/project.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The production's data: data.ky in the current folder, else the project file below it.
std::string productionDigest() {
    struct stat status {};
    if (::stat("data.ky", &status) == 0)
        return Kyed::fileDigest("data.ky");
    return Kyed::fileDigest("demo.demo");
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

const std::string& targetOf(const PlayerOptions& options) {
    return options.captureFile.empty() ? options.captureFramesDir : options.captureFile;
}

std::string planPath(const PlayerOptions& options) {
    return Kyed::planName(targetOf(options), options.part->count);
}

Kyed::RenderIdentity renderIdentity(const PlayerOptions& options, const ProductionSpan& span,
                                    const Kyed::CaptureSize& size) {
    const bool video = !options.captureFile.empty();
    Kyed::RenderIdentity render;
    render.production = productionDigest();
    render.width = size.width;
    render.height = size.height;
    render.rate = options.captureFps;
    // Quality counts only for a video; with a folder of pictures it is left out, so a quality
    // option there does not change the identity.
    render.quality = video ? options.captureQuality : std::nullopt;
    render.samples = size.samples;
    render.shaderOutput = options.srgbShader;
    render.fromMs = span.fromMs;
    render.toMs = span.toMs;
    render.pictures = video ? Kyed::containerOf(options.captureFile).value_or("") : "png";
    return render;
}

// Fewer frames than parts would leave some part empty. The child checks this before measuring, and
// capturePart checks again because a plan already in place skips the child. Five frames with
// "--part 3/8" are refused.
void requireFrames(const PlayerOptions& options, std::uint64_t wholeFrames) {
    if (wholeFrames < options.part->count)
        throw std::runtime_error("--part " + std::to_string(options.part->index) + "/" +
                                 std::to_string(options.part->count) + ": the capture has only " +
                                 std::to_string(wholeFrames) + " frames");
}

// The render's whole sound track encoded in AAC beside the parts, as a whole capture into an MP4
// file encodes it, with the tags the join checks: nothing when the target's sound joins as it is,
// or when the project has no music. A file there already is left alone (the join checks it).
void encodeWholeSound(const PlayerOptions& options, const Kyed::Project& project,
                      const ProductionSpan& span, std::uint64_t frames, const std::string& render) {
    const std::optional<std::string> container = Kyed::containerOf(options.captureFile);
    if (!container || (*container != "mp4" && *container != "mov"))
        return;
    Kyed::CaptureRequest request;
    request.videoFile = Kyed::soundName(options.captureFile, options.part->count);
    request.width = 2;
    request.height = 2;
    request.rate = options.captureFps;
    Kyed::CaptureOutput output(request);
    const std::optional<CaptureSound> sound =
        writeCaptureSoundTrack(project, span.fromMs, 0, frames, options.captureFps, output);
    if (!sound)
        return;
    // ffmpeg reads its input from descriptor 3 and writes to descriptor 4, so no file name of the
    // user's appears among its arguments. "-map 0:a" takes the audio alone.
    std::vector<std::string> arguments = {"-hide_banner",   "-loglevel", "error",
                                          "-nostats",       "-y",        "-i",
                                          "file:/dev/fd/3", "-map",      "0:a"};
    const std::vector<std::string> codec = Kyed::soundCodec("mp4");
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    // KY_SOUND holds rate, first sample and count: two seconds at 48000 give "48000 0 96000". The
    // MP4 muxer drops tags it does not know unless use_metadata_tags is set, and the output path
    // has no extension, so "-f mp4" names the format.
    arguments.insert(
        arguments.end(),
        {"-metadata", "KY_RENDER=" + render, "-metadata",
         "KY_SOUND=" + std::to_string(sound->rate) + " 0 " + std::to_string(sound->count),
         "-movflags", "+use_metadata_tags", "-f", "mp4", "file:/dev/fd/4"});
    output.startFfmpeg("", arguments);
    output.finish(true, 0);
}

// The child's work: under the lock of the plan's folder, the plan placed unless it is there, and
// ready told a byte once it is; then, when this child made the plan, the whole sound track. Its
// exit status.
int measureAndPlace(const PlayerOptions& options,
                    const std::function<std::unique_ptr<Kyed::Project>()>& load,
                    std::ostream& messages, int ready) {
    const std::string plan = planPath(options);
    const std::size_t slash = plan.rfind('/');
    // The slash stays in the folder, so a plan directly under the root gives "/" and not an empty
    // name; a plan without a slash lies in the current folder.
    const std::string folder = slash == std::string::npos ? "." : plan.substr(0, slash + 1);
    // Without the lock (a file system that has none for folders) every part measures, and the
    // first plan placed is still the one all use.
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0)
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    struct stat status {};
    // Looked for again now that the lock is held: another part's child may have placed the plan
    // while this one waited. Returning without a byte is enough, because the exit closes the pipe
    // and releases the lock, and the parent then accepts status 0.
    if (::lstat(plan.c_str(), &status) == 0)
        return 0;
    SdlSession session;
    session.openOffScreenContext();
    session.startGraphics();
    const std::unique_ptr<Kyed::Project> project = load();
    // The status 1 reaches the parent with no byte before it, so makeCapturePlan throws there.
    if (project == nullptr)
        return 1;
    const ProductionSpan span = captureSpan(options, project->lengthMs());
    const std::uint64_t frames =
        Kyed::captureFrameCount(span.toMs - span.fromMs, options.captureFps);
    requireFrames(options, frames);
    const Kyed::CaptureSize size = captureSize(options);
    const std::string render = renderIdentity(options, span, size).text();
    const std::uint32_t count = options.part->count;
    // Set inside the callback, so it stays false when sharedPlan gets its plan without calling it;
    // then the sound is left to whichever process made the plan.
    bool made = false;
    Kyed::sharedPlan(plan, render, count, frames, [&] {
        made = true;
        const Kyed::MeasuredSplit split = Kyed::measureSplit(*project, size, options.captureFps,
                                                             span.fromMs, span.toMs, frames, count);
        double slowest = 0;
        for (const double s : split.partSeconds)
            slowest = std::max(slowest, s);
        messages << "capture: split in " << count << " parts at frames";
        for (const std::uint64_t b : split.boundaries)
            messages << " " << b;
        messages << " (drawing the whole about " << seconds(split.wholeSeconds)
                 << ", the slowest part " << seconds(slowest) << " with its run-in), planned in "
                 << printableName(plan) << "\n";
        return Kyed::SplitPlan{render, split.boundaries};
    });
    // The parts go on; the lock goes with the plan's folder's other waiters let through.
    const char placed = 1;
    // Written only after sharedPlan has returned, since the parent goes straight on to read the
    // plan once it has this byte.
    while (::write(ready, &placed, 1) < 0 && errno == EINTR) {
    }
    ::close(ready);
    if (lock >= 0)
        ::close(lock);
    // The encoding comes after the byte and the unlocking, so neither the parent nor the other
    // parts' children wait for it. Its failure leaves the exit status at 0.
    if (made) {
        try {
            encodeWholeSound(options, *project, span, frames, render);
        } catch (const std::exception&) {
            // The join encodes the sound itself then.
        }
    }
    return 0;
}

} // namespace

Kyed::CaptureSize captureSize(const PlayerOptions& options) {
    // Width and height count only as a pair: a width of 1280 with height 0 gives the default for
    // both sides.
    const bool sized = options.width != 0 && options.height != 0;
    return {static_cast<std::int32_t>(sized ? options.width : defaultWindowWidth),
            static_cast<std::int32_t>(sized ? options.height : defaultWindowHeight),
            options.samples};
}

PlanMaker::~PlanMaker() {
    // A default or moved-from object holds -1 and waits for nothing. The exit status is ignored,
    // as the plan was already placed when this object took the child.
    if (child_ > 0)
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

PlanMaker makeCapturePlan(const PlayerOptions& options,
                          const std::function<std::unique_ptr<Kyed::Project>()>& load,
                          std::ostream& messages) {
    struct stat status {};
    // A plan already there needs no child and no lock.
    if (::lstat(planPath(options).c_str(), &status) == 0)
        return PlanMaker();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("the plan of the parts cannot be made: ") +
                                 std::strerror(errno));
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    messages.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, because the two closes may change errno before the message is built.
        const int error = errno;
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error(std::string("the plan of the parts cannot be made: fork: ") +
                                 std::strerror(error));
    }
    if (child == 0) {
        ::close(ready[0]);
        int result = 1;
        // No exception may leave this block: it would unwind into the child's copy of the caller's
        // stack and carry on as a second capture.
        try {
            result = measureAndPlace(options, load, messages, ready[1]);
        } catch (const std::exception& failure) {
            messages << failure.what() << "\n";
        } catch (...) {
            messages << "the plan of the parts could not be made\n";
        }
        // _exit runs no destructors and flushes no streams, so the messages must be flushed by
        // hand.
        messages.flush();
        ::_exit(result);
    }
    ::close(ready[1]);
    // A byte once the plan is placed (the child goes on with the sound); nothing when it ended.
    char placed = 0;
    // The parent's write end had to be closed before this read; otherwise a child that ended
    // without a byte would leave it waiting forever.
    ssize_t got = 0;
    while ((got = ::read(ready[0], &placed, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    // The child is still running here, so the returned object takes over the duty to wait for it.
    if (got == 1)
        return PlanMaker(child);
    int wait = 0;
    while (::waitpid(child, &wait, 0) < 0 && errno == EINTR) {
    }
    // Without a byte, only exit status 0 is good: the child found the plan in place. Another
    // status, or death by a signal, means there is no plan to rely on.
    if (!WIFEXITED(wait) || WEXITSTATUS(wait) != 0)
        throw std::runtime_error(printableName(planPath(options)) +
                                 ": the plan of the parts was not made");
    return PlanMaker();
}

Kyed::PartRecord capturePart(const PlayerOptions& options, const ProductionSpan& span,
                             std::uint64_t wholeFrames, const Kyed::CaptureSize& size) {
    requireFrames(options, wholeFrames);
    const Kyed::PartNumber part = *options.part;
    const Kyed::RenderIdentity render = renderIdentity(options, span, size);
    // The callback throws instead of measuring, since drawing frames here would disturb the
    // production this process is about to capture.
    const Kyed::SplitPlan plan = Kyed::sharedPlan(
        planPath(options), render.text(), part.count, wholeFrames,
        []() -> Kyed::SplitPlan { throw std::runtime_error("the plan went away"); });
    Kyed::PartRecord record;
    record.render = render.text();
    record.target = targetOf(options);
    record.part = part;
    record.rate = options.captureFps;
    record.quality = render.quality;
    // The boundaries need one entry more than there are parts. With 0, 40, 100 for two parts, part
    // 2 starts at frame 40 and has 60 frames.
    record.firstFrame = plan.boundaries[part.index - 1];
    record.frameCount = plan.boundaries[part.index] - record.firstFrame;
    record.totalFrames = wholeFrames;
    record.title = readTitle();
    return record;
}
