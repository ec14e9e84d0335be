// The Windows player program: the launcher's choices, a Win32 window with a WGL context and
// PortAudio's music output, driven by the Win32 message queue. Every start-up stage that fails
// shows a message box and ends the program with 1, after releasing what the stages before it made;
// the end of the demo, Esc, a closed window and "Quit" end it with 0.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/gl_features.h"
#include "player/frame_preparation.h"
#include "player/front_end/file_system_stacks.h"
#include "player/front_end/load_shares.h"
#include "player/front_end/loading_progress.h"
#include "player/front_end/player_graphics.h"
#include "player/front_end/project_loading.h"
#include "player/front_end/startup_failure.h"
#include "player/front_end/title.h"
#include "player/player.h"
#include "win32/audio_devices.h"
#include "win32/launcher_dialog.h"
#include "win32/main_window.h"
#include "win32/port_audio_output.h"
#include "win32/startup_texts.h"
#include "win32/window_procedure.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// The user ended the demo's load: the program ends quietly with 0.
struct LoadAborted {};

void showError(const char* text) {
    MessageBoxA(nullptr, text, nullptr, MB_ICONERROR | MB_TASKMODAL);
}

// The audio library runs while this lives.
struct AudioSession {
    AudioSession() {
        try {
            initAudio();
        } catch (...) {
            throw StartupFailure(startupFailureText(StartupStage::Audio));
        }
    }
    ~AudioSession() { shutdownAudio(); }
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;
};

// The main window and its context exist while this lives.
struct WindowSession {
    WindowSession(HINSTANCE instance, const LaunchSettings& settings, const std::string& title) {
        try {
            createMainWindow(instance, settings, title);
        } catch (...) {
            throw StartupFailure(startupFailureText(StartupStage::Window));
        }
    }
    ~WindowSession() { shutdownWindow(); }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;
};

// The timer, the graphics layer and the shader bank run while this lives; the window's size
// reaches the viewport meanwhile.
struct GraphicsSession {
    GraphicsSession() {
        try {
            initPlayer();
        } catch (...) {
            throw StartupFailure(startupFailureText(StartupStage::PlayerInit));
        }
        windowPlayback().graphicsRunning = true;
        // A full-screen window was shown before the layer ran: its size is taken now.
        RECT client{};
        GetClientRect(mainWindow().window, &client);
        if (client.right > 0 && client.bottom > 0)
            resizeViewport(client.right, client.bottom);
    }
    ~GraphicsSession() {
        windowPlayback().graphicsRunning = false;
        shutdownPlayer();
    }
    GraphicsSession(const GraphicsSession&) = delete;
    GraphicsSession& operator=(const GraphicsSession&) = delete;
};

// player is the window procedure's active player while this lives.
struct ActivePlayer {
    ActivePlayer(Player& player, bool loadingScreen) {
        windowPlayback().player = &player;
        windowPlayback().loadingScreen = loadingScreen;
        windowPlayback().redraw.forget();
    }
    ~ActivePlayer() {
        windowPlayback().player = nullptr;
        windowPlayback().loadingScreen = false;
    }
    ActivePlayer(const ActivePlayer&) = delete;
    ActivePlayer& operator=(const ActivePlayer&) = delete;
};

void invalidate() {
    InvalidateRect(mainWindow().window, nullptr, FALSE);
}

void showWindowedWindow() {
    if (mainWindow().windowMode != windowed)
        return; // shown by createMainWindow
    ShowWindow(mainWindow().window, SW_SHOW);
    UpdateWindow(mainWindow().window);
}

// Dispatches the queued messages; false when one of them was the quit request.
bool pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        DispatchMessageA(&message);
        rethrowWindowFailure();
    }
    return true;
}

// The loading screen while the demo loads: the queue is pumped at every call of the loader, and
// when LoadingProgress finds a drawing due the loading player moves to the progress and the window
// is repainted.
LoadingProgress drawProgress(Player& loadingPlayer) {
    return LoadingProgress(loadingPlayer, pumpMessages, [] {
        invalidate();
        return pumpMessages();
    });
}

// The message loop: frames are drawn by the window procedure's repaints. afterDispatch runs after
// every dispatched message; the loop ends with a quit request or when afterDispatch returns false.
template <typename AfterDispatch> void runMessageLoop(AfterDispatch afterDispatch) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
        rethrowWindowFailure();
        if (!afterDispatch())
            break;
    }
}

// Whatever of the loading project follows its first minute plays once, in the message loop.
void playOutro(Player& loadingPlayer) {
    if (!hasOutro(loadingPlayer.project().lengthMs()))
        return;
    loadingPlayer.seekTo(loadingProgressSpanMs);
    loadingPlayer.play();
    invalidate();
    runMessageLoop([&loadingPlayer] {
        if (!loadingPlayer.tick())
            return false;
        invalidate();
        return true;
    });
}

// The demo loaded and its player, prepared to play.
struct LoadedDemo {
    std::unique_ptr<Kyed::Project> project;
    std::unique_ptr<Player> player;
};

// Loads the demo and prepares its play (player/frame_preparation.h), progress covering both.
LoadedDemo loadDemo(const Kyed::Project::Progress& progress) {
    LoadedDemo demo;
    try {
        demo.project =
            loadProject("demo.demo", readingProgress(progress), PortAudioOutput::openProjectMusic);
        demo.player = std::make_unique<Player>(*demo.project);
        if (!prepareFrames(*demo.player, preparingProgress(progress)))
            throw LoadAborted();
    } catch (const Kyed::Project::LoadInterrupted&) {
        throw LoadAborted();
    } catch (const LoadAborted&) {
        throw;
    } catch (...) {
        throw StartupFailure(startupFailureText(StartupStage::Load));
    }
    return demo;
}

// Loads the demo behind the loading screen (when a loading project exists), then plays the outro.
LoadedDemo loadDemoWithLoadingScreen(const std::shared_ptr<Kyen::FileSystemStack>& mainStack) {
    std::shared_ptr<Kyen::FileSystemStack> loadingStack = makeLoadingStack(*mainStack);
    LoadingProject loading =
        loadLoadingProject(loadingStack, builtInLoadingArchive(), PortAudioOutput::openProjectMusic);
    LoadedDemo demo;
    if (loading.project == nullptr) {
        demo = loadDemo({});
        showWindowedWindow();
    } else {
        showWindowedWindow();
        Player loadingPlayer(*loading.project);
        const ActivePlayer active(loadingPlayer, true);
        loadingPlayer.play();
        loadingPlayer.render();
        SwapBuffers(mainWindow().deviceContext);
        demo = loadDemo(drawProgress(loadingPlayer));
        playOutro(loadingPlayer);
    }
    loading.project.reset();
    // Nodes that read data lazily during playback read through the main stack.
    Kyen::setGlobalFileSystem(mainStack);
    return demo;
}

// Frames are asked for while the demo plays; paused, only once something changed what its frame
// shows: meanwhile the loop waits for the next message (a key, the window) and the player rests.
void playDemo(Player& player) {
    invalidate();
    const ActivePlayer active(player, false);
    player.play();
    runMessageLoop([&player] {
        if (windowPlayback().redraw.due(player, RedrawNeed::Clock::now()))
            invalidate();
        return true;
    });
}

int runWindowsPlayer(HINSTANCE instance) {
    // One text whatever keeps the archive from opening.
    const std::shared_ptr<Kyen::FileSystemStack> mainStack = makeFirstStack(
        HostFiles::None, [](const std::string&) { return std::string(dataArchiveFailureText); });
    const AudioSession audio;
    const std::string title = readTitle();
    LaunchSettings settings;
    if (!showLauncher(instance, title, settings))
        return 0;
    try {
        selectAudioDevice(settings.audioDevice);
    } catch (...) {
        throw StartupFailure(startupFailureText(StartupStage::SoundDevice));
    }
    const WindowSession window(instance, settings, title);
    const GraphicsSession graphics;
    if (!hasSrgbTextures())
        throw StartupFailure(srgbRefusalText);
    LoadedDemo demo;
    try {
        demo = loadDemoWithLoadingScreen(mainStack);
    } catch (const LoadAborted&) {
        return 0;
    }
    try {
        playDemo(*demo.player);
    } catch (...) {
        throw failureOfCurrentException("Playback failed");
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    Kyed::Effect::installAllNodes();
    try {
        return runWindowsPlayer(instance);
    } catch (const StartupFailure& failure) {
        // Everything the stages made is released by now: the window is gone and the display is
        // back in its own mode when the box shows.
        showError(failure.what());
    } catch (...) {
        showError(failureOfCurrentException("Playback failed").what());
    }
    return 1;
}
