#include "player/linux/window/sdl_session.h"

#include "player/audio/output/audio_output.h"
#include "player/front_end/player_graphics.h"
#include "player/front_end/startup_failure.h"
#include "player/linux/window/window_frame.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

StartupFailure sdlFailure(const char* stage) {
    return StartupFailure(std::string(stage) + SDL_GetError());
}

SDL_Window* createWindow(const WindowFrame& frame) {
    return SDL_CreateWindow("demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.width,
                            frame.height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

// True when the comma-separated driver list the user gave in SDL_VIDEODRIVER names the driver.
bool userAskedForDriver(const char* driver) {
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested == nullptr)
        return false;
    const std::string list = requested;
    const std::size_t length = std::strlen(driver);
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (end - start == length && SDL_strncasecmp(list.c_str() + start, driver, length) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Without a display SDL falls back to a video driver that shows nothing (it renders off-screen, or
// not at all): the production would play unseen and end as if it had been shown. That is a failed
// start-up, unless the user chose such a driver on purpose (a render without a screen).
void requireVisibleVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return;
    const bool showsNothing =
        std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    if (showsNothing && !userAskedForDriver(driver))
        throw StartupFailure("SDL: init failed:\nno display was found: DISPLAY or WAYLAND_DISPLAY "
                             "must name a running display");
}

// An OpenGL 2.1 context, with a multisampled frame buffer of that many samples (none for 0).
void requestContext(int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// A window made by create() with a frame buffer of that many samples; when the driver offers no
// such frame buffer (drivers offer only some sample counts), one without multisampling: better
// than none.
template <class Create> SDL_Window* createMultisampled(std::uint32_t samples, Create create) {
    requestContext(static_cast<int>(samples));
    SDL_Window* window = create();
    if (window == nullptr && samples > 0) {
        requestContext(0);
        window = create();
    }
    return window;
}

Uint32 fullscreenFlags(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::FullscreenDesktop:
        return SDL_WINDOW_FULLSCREEN_DESKTOP;
    case DisplayMode::FullscreenVideo:
        return SDL_WINDOW_FULLSCREEN;
    case DisplayMode::Window:
        break;
    }
    return 0;
}

} // namespace

SdlSession::~SdlSession() {
    if (window_ != nullptr)
        SDL_SetWindowFullscreen(window_, 0);
    if (graphicsStarted_)
        shutdownPlayer();
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    // SDL_Quit would close the audio devices left to the process's end, waiting for each.
    if (videoStarted_ && AudioOutput::devicesLeftToProcessEnd())
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    else if (videoStarted_)
        SDL_Quit();
    if (audioStarted_)
        AudioOutput::quitAudio();
}

void SdlSession::startAudio() {
    try {
        AudioOutput::initAudio();
    } catch (...) {
        throw failureOfCurrentException("audio init failed");
    }
    audioStarted_ = true;
    AudioOutput::selectDevice(0);
}

void SdlSession::openWindow(const PlayerOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        throw sdlFailure("SDL: init failed:\n");
    videoStarted_ = true;
    requireVisibleVideoDriver();

    const WindowFrame frame = playerWindowFrame(options);
    window_ = createMultisampled(frame.samples, [&] { return createWindow(frame); });
    if (window_ == nullptr)
        throw sdlFailure("SDL: window creation failed:\n");

    keepWindowedPlace(window_, windowedPlace_);
    makeCurrentContext();
    SDL_GL_SetSwapInterval(1);
    SDL_ShowCursor(0);
}

void SdlSession::openOffScreenContext() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        throw sdlFailure("SDL: init failed:\n");
    videoStarted_ = true;
    requestContext(0);
    window_ = SDL_CreateWindow("demo", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr)
        throw sdlFailure("SDL: off-screen window creation failed:\n");
    makeCurrentContext();
    // Frames are not shown: nothing waits for a display's refresh.
    SDL_GL_SetSwapInterval(0);
}

void SdlSession::openHiddenWindow(const PlayerOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        throw sdlFailure("SDL: init failed:\n");
    videoStarted_ = true;
    std::optional<DesktopSize> desktopSize;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        desktopSize = DesktopSize{desktop.w, desktop.h};
    const WindowFrame frame = helperWindowFrame(options, desktopSize);
    window_ = createMultisampled(frame.samples, [&] {
        return SDL_CreateWindow("demo preparation", 0, 0, frame.width, frame.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    });
    if (window_ == nullptr)
        throw sdlFailure("SDL: hidden window creation failed:\n");
    makeCurrentContext();
    SDL_GL_SetSwapInterval(0);
}

void SdlSession::makeCurrentContext() {
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr)
        throw sdlFailure("SDL: OpenGL context creation failed:\n");
    if (SDL_GL_MakeCurrent(window_, context_) < 0)
        throw sdlFailure("SDL: Failed to set OpenGL context:\n");
}

void SdlSession::startGraphics() {
    try {
        initPlayer();
    } catch (...) {
        throw failureOfCurrentException("player init failed");
    }
    graphicsStarted_ = true;
}

void SdlSession::applyDisplayMode(const PlayerOptions& options) {
    setWindowFullscreen(window_, fullscreenFlags(options.mode));
}

void SdlSession::presentFrame() const {
    SDL_GL_SwapWindow(window_);
}
