/*
 * Renders a production off screen into a video file or a folder of frames and turns the result
 * into an exit status. runCapture prepares the signals and the output, finishCapture words the
 * outcome, and capture does the work: load the demo, write the sound, then draw until the frame
 * count is reached. One CaptureStop is handed down through them and polled while loading, before
 * the pictures start and before each frame. A StartupFailure passes through finishCapture to
 * runCapture, which prints it without the "capture failed" heading.
 */
#include "player/linux/capture/run_capture.h"

#include "base/global_file_system.h"
#include "base/text.h"
#include "player/audio/output/audio_output.h"
#include "player/capture/capture_output.h"
#include "player/capture/capture_progress.h"
#include "player/capture/capture_timing.h"
#include "player/capture/ffmpeg_command.h"
#include "player/capture/frame_capture.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/project_loading.h"
#include "player/front_end/startup_failure.h"
#include "player/front_end/title.h"
#include "player/linux/capture/capture_part.h"
#include "player/linux/capture/capture_sound_track.h"
#include "player/linux/capture/capture_stop.h"
#include "player/linux/options/production_span.h"
#include "player/linux/window/sdl_session.h"
#include "player/project/project.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

Kyed::CaptureRequest captureRequest(const PlayerOptions& options) {
    Kyed::CaptureRequest request;
    request.videoFile = options.captureFile;
    request.framesFolder = options.captureFramesDir;
    // A size counts only when both numbers are set; with either at 0 the two defaults are used
    // together, never one of each.
    const bool sized = options.width != 0 && options.height != 0;
    request.width = static_cast<std::int32_t>(sized ? options.width : defaultWindowWidth);
    request.height = static_cast<std::int32_t>(sized ? options.height : defaultWindowHeight);
    request.rate = options.captureFps;
    request.quality = options.captureQuality;
    request.overwrite = options.overwrite;
    // A part goes beside the target, in Matroska, its pictures in the codec of the target's
    // container.
    if (options.part) {
        if (!request.videoFile.empty()) {
            const std::optional<std::string> container = Kyed::containerOf(request.videoFile);
            if (!container)
                throw std::runtime_error(printableName(request.videoFile) +
                                         ": the video file's name must end in " +
                                         Kyed::knownVideoExtensions());
            // The container has to be read from the target's name before the next line replaces
            // that name with the part's, which ends in .mkv whatever the target was.
            request.pictureContainer = *container;
            request.videoFile = Kyed::partName(request.videoFile, *options.part, ".mkv");
        } else {
            request.framesFolder = Kyed::partName(request.framesFolder, *options.part, "");
        }
    }
    return request;
}

// Loads the demo; null when a stop was asked for meanwhile.
std::unique_ptr<Kyed::Project> loadDemo(CaptureStop& stop) {
    const std::shared_ptr<Kyen::FileSystemStack> firstStack =
        makeFirstStack(HostFiles::Below, dataArchiveFailureHere);
    try {
        // The progress callback answers false once a stop is requested. The load then ends in
        // LoadInterrupted, which becomes null below instead of a failure.
        return loadProject(
            "demo.demo", [&stop](const char*, float) { return !stop.requested(); },
            AudioOutput::openProjectMusic);
    } catch (const Kyed::Project::LoadInterrupted&) {
        return nullptr;
    } catch (...) {
        throw failureOfCurrentException("load failed");
    }
}

// How a capture ended.
struct CaptureOutcome {
    std::uint64_t framesWritten = 0;
    // Stays 0 until the demo is loaded. For a part it is the part's own count, not that of the
    // whole capture.
    std::uint64_t frameCount = 0;
    bool stopped = false;
};

// The early returns leave framesWritten at 0, which finishCapture reads as a stop before the first
// frame and so does not finish the output.
CaptureOutcome capture(const PlayerOptions& options, Kyed::CaptureOutput& output, CaptureStop& stop,
                       std::ostream& messages) {
    // Only the rate is used from this request; runCapture made the output from an equal one.
    const Kyed::CaptureRequest request = captureRequest(options);
    // The child that made the plan may still encode the sound: waited for at the end.
    const PlanMaker planMaker = options.part
                                    ? makeCapturePlan(
                                          options, [&stop] { return loadDemo(stop); }, messages)
                                    : PlanMaker();
    SdlSession session;
    session.openOffScreenContext();
    session.startGraphics();
    CaptureOutcome outcome;
    // Declared after the session, so the demo is destroyed first, while the session is still open;
    // planMaker, declared before both, goes last.
    const std::unique_ptr<Kyed::Project> demo = loadDemo(stop);
    if (demo == nullptr) {
        outcome.stopped = true;
        return outcome;
    }

    const ProductionSpan span = captureSpan(options, demo->lengthMs());
    outcome.frameCount = Kyed::captureFrameCount(span.toMs - span.fromMs, request.rate);
    const Kyed::CaptureSize size = captureSize(options);
    // A part of a split render: its frames of the whole's, and the tags the join checks.
    std::optional<Kyed::PartRecord> part;
    if (options.part) {
        part = capturePart(options, span, outcome.frameCount, size);
        // From here on the sound, the loop, the progress and the final message all count the
        // part's frames.
        outcome.frameCount = part->frameCount;
    }
    // The span remains that of the whole capture even for a part, and firstFrame is the offset
    // into it: a part starting at frame 300 passes the same fromMs as the first part, together
    // with 300.
    const std::uint64_t firstFrame = part ? part->firstFrame : 0;
    const std::optional<CaptureSound> sound = writeCaptureSoundTrack(
        *demo, span.fromMs, firstFrame, outcome.frameCount, request.rate, output);
    // The sound track's writer is not given stop, so a request made while it ran is noticed only
    // here.
    if (stop.requested()) {
        outcome.stopped = true;
        return outcome;
    }
    std::vector<std::string> tags;
    if (part) {
        // The sound's numbers must be in the record before partTags turns it into tags. Without
        // music the three fields keep what capturePart gave them.
        if (sound)
            std::tie(part->soundRate, part->firstSound, part->soundCount) =
                std::make_tuple(sound->rate, sound->first, sound->count);
        tags = Kyed::partTags(*part);
    }
    Kyed::FrameSink& sink =
        output.startFrames(sound.has_value(), part ? std::string() : readTitle(), tags, firstFrame);
    Kyed::FrameCapture frames(*demo, size, request.rate, sink, span.fromMs, span.toMs, firstFrame);

    // The last argument asks at each call whether this process group is in the foreground of the
    // terminal on standard error, since fg and bg can change that during a capture.
    Kyed::CaptureProgress progress(messages, ::isatty(STDERR_FILENO) != 0, outcome.frameCount,
                                   request.rate, Kyed::CaptureProgress::Clock::now,
                                   [] { return ::tcgetpgrp(STDERR_FILENO) == ::getpgrp(); });
    // The loop is bounded by the frames drawn, while the progress and the outcome use the frames
    // written, a separate count that is read again after finish.
    while (frames.framesDrawn() < outcome.frameCount) {
        if (stop.requested()) {
            outcome.stopped = true;
            break;
        }
        frames.drawNextFrame();
        progress.update(frames.framesWritten());
    }
    // Reached after a stop too, so that the frames drawn until then are finished before
    // framesWritten goes into the outcome.
    frames.finish();
    progress.update(frames.framesWritten());
    progress.finish();
    outcome.framesWritten = frames.framesWritten();
    return outcome;
}

// Runs the capture into output and says how it ended: its exit status. A capture that fails
// once output is made is reported with what it leaves.
int finishCapture(const PlayerOptions& options, Kyed::CaptureOutput& output, CaptureStop& stop,
                  std::ostream& messages) {
    try {
        const CaptureOutcome outcome = capture(options, output, stop, messages);
        if (outcome.stopped && outcome.framesWritten == 0) {
            messages << "capture stopped before its first frame was drawn\n";
            return 1;
        }
        const Kyed::FinishedCapture finished =
            output.finish(!outcome.stopped, outcome.framesWritten);
        const std::string elsewhere = finished.elsewhere.empty() ? "" : "; " + finished.elsewhere;
        if (outcome.stopped) {
            messages << "capture stopped at frame " << outcome.framesWritten << " of "
                     << outcome.frameCount << ": " << printableName(finished.place)
                     << " holds the frames captured until then" << elsewhere << "\n";
            return 1;
        }
        messages << "capture: " << outcome.framesWritten << " frames written to "
                 << printableName(finished.place) << elsewhere << "\n";
        // Even a complete capture answers 1 when elsewhere holds text, so a script can tell it
        // from a plain success.
        return finished.elsewhere.empty() ? 0 : 1;
    } catch (const StartupFailure&) {
        throw;
    } catch (const std::exception& failure) {
        messages << "capture failed:\n" << output.fail(failure.what()) << "\n";
    }
    return 1;
}

} // namespace

int runCapture(const PlayerOptions& options, std::ostream& messages) {
    // A writer whose reader has gone (ffmpeg failing) gets an error to report, not the signal.
    ::signal(SIGPIPE, SIG_IGN);
    // The signals that stop a capture are caught from the start, before anything is written, and
    // SDL makes no events of them: nothing here would read those.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Made outside the try block, so it outlives output: the signals are still caught while output
    // is destroyed, after a failure as well.
    CaptureStop stop;
    try {
        // captureRequest can throw here, for a part whose target has no known video extension. No
        // output exists then, so the handler below prints the reason itself.
        Kyed::CaptureOutput output(captureRequest(options));
        return finishCapture(options, output, stop, messages);
    } catch (const StartupFailure& failure) {
        messages << failure.what() << "\n";
    } catch (const std::exception& failure) {
        messages << "capture failed:\n" << failure.what() << "\n";
    }
    return 1;
}
