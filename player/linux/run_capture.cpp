/*
 * Renders a span of the demo into a capture output through an off-screen context, and turns the
 * result into messages and an exit status. The output is made first; then the demo is loaded, its
 * sound track written and its frames drawn, in that order, because starting the frames needs to
 * know whether there is sound. A stop is polled between steps and frames and comes back in the
 * outcome, while failures travel as exceptions to runCapture.
 */
#include "player/linux/run_capture.h"

#include "base/global_file_system.h"
#include "base/text.h"
#include "player/audio/output/audio_output.h"
#include "player/capture/capture_output.h"
#include "player/capture/capture_progress.h"
#include "player/capture/capture_timing.h"
#include "player/capture/frame_capture.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/project_loading.h"
#include "player/front_end/startup_failure.h"
#include "player/front_end/title.h"
#include "player/linux/capture_sound_track.h"
#include "player/linux/capture_stop.h"
#include "player/linux/production_span.h"
#include "player/linux/sdl_session.h"
#include "player/project/project.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

Kyed::CaptureRequest captureRequest(const PlayerOptions& options) {
    Kyed::CaptureRequest request;
    request.videoFile = options.captureFile;
    request.framesFolder = options.captureFramesDir;
    // The size counts only as a pair: a width of 1280 with a height of 0 gives both defaults, not
    // a mix.
    const bool sized = options.width != 0 && options.height != 0;
    request.width = static_cast<std::int32_t>(sized ? options.width : defaultWindowWidth);
    request.height = static_cast<std::int32_t>(sized ? options.height : defaultWindowHeight);
    request.rate = options.captureFps;
    request.quality = options.captureQuality;
    request.overwrite = options.overwrite;
    return request;
}

// Loads the demo; null when a stop was asked for meanwhile.
std::unique_ptr<Kyed::Project> loadDemo(CaptureStop& stop) {
    // Made outside the try, so a failure here is not passed on as a failed load.
    const std::shared_ptr<Kyen::FileSystemStack> firstStack =
        makeFirstStack(HostFiles::Below, "failed to load data.ky");
    try {
        return loadProject(
            "demo.demo", [&stop](const char*, float) { return !stop.requested(); },
            AudioOutput::openProjectMusic);
    } catch (const Kyed::Project::LoadInterrupted&) {
        // Caught ahead of the catch-all, which would turn a stop into a failure.
        return nullptr;
    } catch (...) {
        throw failureOfCurrentException("load failed");
    }
}

// How a capture ended.
struct CaptureOutcome {
    // Stays 0 when the capture stops before the frames start, which runCapture relies on to choose
    // its message.
    std::uint64_t framesWritten = 0;
    std::uint64_t frameCount = 0;
    bool stopped = false;
};

// Returns early, with stopped set, for a stop during the load or the sound track; a stop while
// drawing still goes through the finishing steps below the loop.
CaptureOutcome capture(const PlayerOptions& options, Kyed::CaptureOutput& output, CaptureStop& stop,
                       std::ostream& messages) {
    const Kyed::CaptureRequest request = captureRequest(options);
    // Declared before the demo and the frames, so it is destroyed after them.
    SdlSession session;
    session.openOffScreenContext();
    session.startGraphics();
    CaptureOutcome outcome;
    const std::unique_ptr<Kyed::Project> demo = loadDemo(stop);
    if (demo == nullptr) {
        outcome.stopped = true;
        return outcome;
    }

    const ProductionSpan span = captureSpan(options, demo->lengthMs());
    outcome.frameCount = Kyed::captureFrameCount(span.toMs - span.fromMs, request.rate);
    const bool withSound =
        writeCaptureSoundTrack(*demo, span.fromMs, outcome.frameCount, request.rate, output);
    // The sound track may take a while to write; a stop meanwhile ends the capture before any
    // frame is started.
    if (stop.requested()) {
        outcome.stopped = true;
        return outcome;
    }
    Kyed::FrameSink& sink = output.startFrames(withSound, readTitle());
    Kyed::FrameCapture frames(*demo, {request.width, request.height, options.samples}, request.rate,
                              sink, span.fromMs, span.toMs);

    Kyed::CaptureProgress progress(messages, ::isatty(STDERR_FILENO) != 0, outcome.frameCount,
                                   request.rate);
    // The loop runs on frames drawn, while the progress and the outcome report frames written.
    while (frames.framesDrawn() < outcome.frameCount) {
        if (stop.requested()) {
            outcome.stopped = true;
            break;
        }
        frames.drawNextFrame();
        progress.update(frames.framesWritten());
    }
    // Reached after a stop too, so the frames drawn until then are finished; the written count is
    // read again afterwards.
    frames.finish();
    progress.update(frames.framesWritten());
    progress.finish();
    outcome.framesWritten = frames.framesWritten();
    return outcome;
}

} // namespace

int runCapture(const PlayerOptions& options, std::ostream& messages) {
    // A writer whose reader has gone (ffmpeg failing) gets an error to report, not the signal.
    ::signal(SIGPIPE, SIG_IGN);
    // The signals that stop a capture are caught from the start, before anything is written, and
    // SDL makes no events of them: nothing here would read those.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CaptureStop stop;
    try {
        // Inside the try, so that an output that cannot be made is reported like any other
        // failure.
        Kyed::CaptureOutput output(captureRequest(options));
        const CaptureOutcome outcome = capture(options, output, stop, messages);
        // With no frame written, the output is left without a call to finish.
        if (outcome.stopped && outcome.framesWritten == 0) {
            messages << "capture stopped before its first frame was drawn\n";
            return 1;
        }
        // The first argument is true only for a capture that ran to its end.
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
        // Even a complete capture returns 1 when finished.elsewhere holds text, which the message
        // above has then shown after a semicolon.
        return finished.elsewhere.empty() ? 0 : 1;
    } catch (const StartupFailure& failure) {
        messages << failure.what() << "\n";
    } catch (const std::exception& failure) {
        messages << "capture failed:\n" << failure.what() << "\n";
    }
    return 1;
}
