#include "player/linux/program/run_player.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/gl_features.h"
#include "player/audio/output/audio_output.h"
#include "player/frame_preparation.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/load_shares.h"
#include "player/front_end/project_loading.h"
#include "player/front_end/redraw_need.h"
#include "player/front_end/startup_failure.h"
#include "player/front_end/title.h"
#include "player/linux/capture/run_capture.h"
#include "player/linux/capture/run_join.h"
#include "player/linux/options/options.h"
#include "player/linux/options/production_span.h"
#include "player/linux/program/error_report.h"
#include "player/linux/program/loading_screen.h"
#include "player/linux/program/preparation_helper.h"
#include "player/linux/program/render_size.h"
#include "player/linux/window/events.h"
#include "player/linux/window/quit_signals.h"
#include "player/linux/window/rest.h"
#include "player/linux/window/sdl_session.h"
#include "player/player.h"
#include "player/watch/files/watched_stack.h"
#include "player/watch/loop/first_version_log.h"
#include "player/watch/loop/maker_loop.h"
#include "player/watch/reload/kept_music.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// The demo's load ended by the user: the program ends quietly. Its sound devices are left to the
// process's end from the throw on, so that the outputs destroyed as the load unwinds (the loading
// screen's music) do not wait for theirs.
struct LoadAborted {
    LoadAborted() { AudioOutput::leaveDevicesToProcessEnd(); }
};

// The demo loaded and its player, prepared to play (replaced together by a reload while watching).
using LoadedDemo = KyWatch::PlayingProduction;

// Throws LoadAborted once a quit signal came. The load looks between its steps, each of a moment
// (the window and its GL, the loading screen's first frame), so that a quit waits for none after
// it; its reading and preparation look as they go on.
void endLoadIfQuit(const QuitSignals& quit) {
    if (quit.came())
        throw LoadAborted();
}

// Loads "demo.demo" and prepares its play with the loading screen on the loading project (when
// there is one), then ends the helper's part and plays the outro. Throws StartupFailure for a
// failed load and LoadAborted for a quit during it (a quit signal ends it without a loading screen
// too).
LoadedDemo loadDemo(Kyed::Project* loadingProject, const PlayerOptions& options,
                    const SdlSession& session, PreparationHelper& helper,
                    const MusicOpener& openMusic, const QuitSignals& quit) {
    std::optional<Player> loadingPlayer;
    if (loadingProject != nullptr) {
        loadingPlayer.emplace(*loadingProject);
        applyRenderSize(*loadingPlayer, options);
        endLoadIfQuit(quit);
        showFirstLoadingFrame(*loadingPlayer, session);
    }
    const Kyed::Project::Progress progress =
        loadProgress(loadingPlayer ? &*loadingPlayer : nullptr, session, quit);
    endLoadIfQuit(quit);
    LoadedDemo demo;
    try {
        demo.project = loadProject("demo.demo", readingProgress(progress), openMusic);
        demo.player = std::make_unique<Player>(*demo.project);
        applyRenderSize(*demo.player, options);
        if (!prepareFramesBesideHelper(*demo.player, preparingProgress(progress),
                                       [&helper] { helper.finish(); }))
            throw LoadAborted();
    } catch (const Kyed::Project::LoadInterrupted&) {
        throw LoadAborted();
    } catch (const LoadAborted&) {
        throw;
    } catch (...) {
        throw failureOfCurrentException("load failed");
    }
    if (loadingPlayer ? !playOutro(*loadingPlayer, session, quit) : quit.came())
        throw LoadAborted();
    return demo;
}

// Plays the options' part of the prepared demo: from "--from" (the music in step from there on)
// until the end, "--to" or a quit. With a maker's loop (watching) the demo may be replaced between
// frames, the play stops at the end or "--to" on the last frame, and only a quit ends it.
void playDemo(LoadedDemo& demo, const PlayerOptions& options, const SdlSession& session,
              KyWatch::MakerLoop* makerLoop, const QuitSignals& quit) {
    const ProductionSpan span = playSpan(options, demo.project->lengthMs());
    demo.player->seek(span.fromMs);
    // A frame at the part's start before the clock runs.
    demo.player->render();
    session.presentFrame();
    demo.player->play();
    ExtraKeys makerKeys;
    if (makerLoop != nullptr)
        makerKeys = [makerLoop](SDL_Keycode key) { return makerLoop->onKey(key); };
    // Paused with nothing changed since the frame on screen was drawn, the player rests instead
    // of drawing it again.
    RedrawNeed redraw;
    Rest rest(makerLoop != nullptr ? makerLoop->wakeDescriptor() : -1, quit.descriptor());
    for (;;) {
        if (makerLoop != nullptr && makerLoop->beforeFrame())
            redraw.forget();
        const auto now = RedrawNeed::Clock::now();
        if (redraw.due(*demo.player, now)) {
            demo.player->render();
            if (makerLoop != nullptr)
                makerLoop->drawRefusal();
            session.presentFrame();
            redraw.drawn(*demo.player, now);
        } else {
            rest.until(makerLoop != nullptr ? makerLoop->restLimit()
                                            : std::chrono::milliseconds::max());
        }
        bool windowChanged = false;
        if (!pollEvents(session.window(), demo.player.get(), makerKeys, &windowChanged))
            return;
        if (windowChanged)
            redraw.forget();
        const std::uint64_t before = demo.project->currentTimeMs();
        const bool goesOn =
            demo.player->tick() && !span.endReachedAt(demo.project->currentTimeMs());
        if (!goesOn && makerLoop == nullptr)
            return;
        // Watching, the play stops on the part's last frame when it reaches "--to" (a key
        // moves it on).
        if (makerLoop != nullptr && !span.endReachedAt(before) &&
            span.endReachedAt(demo.project->currentTimeMs())) {
            demo.player->pause();
            demo.player->seek(span.toMs - 1);
        }
    }
}

// Starts the session, loads the demo (throws LoadAborted for a quit meanwhile) and plays it.
int startAndPlay(SdlSession& session, const PlayerOptions& options, PreparationHelper& helper,
                 const QuitSignals& quit) {
    session.startAudio();
    session.openWindow(options);
    endLoadIfQuit(quit);
    session.startGraphics();
    session.applyDisplayMode(options);
    endLoadIfQuit(quit);

    const std::shared_ptr<Kyen::FileSystemStack> firstStack =
        options.watchDir.empty() ? makeFirstStack(HostFiles::Below, dataArchiveFailureHere)
                                 : KyWatch::makeWatchedStack(options.watchDir);
    // While watching, the music stays open from version to version while its file is unchanged.
    KyWatch::KeptMusic music(AudioOutput::openProjectMusic);
    SDL_SetWindowTitle(session.window(), readTitle().c_str());

    // While watching, what the first version reports as it loads is shown over its picture too.
    // The log stays in place to the end, behind the maker's loop's own: the sinks change no more
    // while the play's threads may report.
    std::optional<KyWatch::FirstVersionLog> firstVersionLog;
    if (!options.watchDir.empty())
        firstVersionLog.emplace();
    LoadedDemo demo;
    {
        std::shared_ptr<Kyen::FileSystemStack> loadingStack = makeLoadingStack(*firstStack);
        LoadingProject loading = loadLoadingProject(loadingStack, builtInLoadingArchive(),
                                                    AudioOutput::openProjectMusic);
        demo = loadDemo(loading.project.get(), options, session, helper,
                        options.watchDir.empty() ? MusicOpener(AudioOutput::openProjectMusic)
                                                 : music.opener(),
                        quit);
        // The loading project goes first; nodes that read data lazily during playback read
        // through the first stack.
        loading.project.reset();
        Kyen::setGlobalFileSystem(firstStack);
    }
    std::optional<KyWatch::MakerLoop> makerLoop;
    if (!options.watchDir.empty()) {
        try {
            makerLoop.emplace(
                options.watchDir, KyWatch::watchedFolder(*firstStack), demo, music,
                [&options](Player& player) { applyRenderSize(player, options); }, "player",
                std::cerr);
        } catch (const std::exception& e) {
            throw StartupFailure(e.what());
        }
        makerLoop->showFirstVersionReports(firstVersionLog->take());
    }
    try {
        playDemo(demo, options, session, makerLoop ? &*makerLoop : nullptr, quit);
        // The program ends: its music device is not waited for.
        AudioOutput::leaveDevicesToProcessEnd();
    } catch (const StartupFailure&) {
        throw;
    } catch (...) {
        throw failureOfCurrentException("playback failed");
    }
    return 0;
}

// Starts the session and plays; a quit during the load ends it at once (status 0), the helper
// with it.
int runStartedPlayer(SdlSession& session, const PlayerOptions& options, PreparationHelper& helper,
                     const QuitSignals& quit) {
    try {
        return startAndPlay(session, options, helper, quit);
    } catch (const LoadAborted&) {
        helper.endAtOnce();
        return 0;
    }
}

} // namespace

int runPlayer(int argc, char** argv, std::string& errorText) {
    const ParsedCommandLine commandLine = parseCommandLine(argc, argv);
    // Each box waits for its click; a signal that ends the program ends it there (status 1), the
    // errors after it said on standard error alone. A render's errors are said there alone.
    bool signalled = false;
    for (const std::string& error : commandLine.errors) {
        if (signalled || commandLine.renders)
            std::cerr << error << '\n' << std::flush;
        else
            signalled = !reportError(error);
    }
    if (signalled)
        return 1;
    for (const std::string& warning : commandLine.warnings)
        std::cerr << warning << '\n' << std::flush;
    const PlayerOptions& options = commandLine.options;
    if (options.srgbShader)
        setSrgbFramebufferAllowed(false);
    if (commandLine.helpRequested) {
        std::cout << helpText() << std::flush;
        return 0;
    }

    if (!options.joinFile.empty())
        return commandLine.errors.empty() ? runJoin(options, std::cerr) : 1;
    Kyed::Effect::installAllNodes();
    // A capture may run for hours, and a part asked for is not played from the start: neither
    // starts on options that were not understood.
    if (commandLine.errorsEndTheProgram && !commandLine.errors.empty())
        return 1;
    if (options.captures())
        return runCapture(options, std::cerr);
    // Forked first, while this process is alone: the helper starts SDL and the GL of its own.
    PreparationHelper helper(options);
    // Caught from here to the end, in every state (loading, the outro, playing, paused): each ends
    // the program as Esc does. SDL, started later, finds them caught and installs no handler of
    // its own (only where they could not be caught does it note SIGINT and SIGTERM).
    const QuitSignals quit;
    SdlSession session;
    try {
        return runStartedPlayer(session, options, helper, quit);
    } catch (const StartupFailure& failure) {
        errorText = failure.what();
    } catch (...) {
        // Anything else escaping the frames of the loading screen or the outro.
        errorText = failureOfCurrentException("playback failed").what();
    }
    return 1;
}
