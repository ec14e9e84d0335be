#pragma once
// The benchmarks' OpenGL context: a hidden SDL window of 320 x 180 with a current OpenGL 2.1
// context and the graphics layer started, made on first use and kept for the whole run (under
// Xvfb when there is no display). Every benchmark that draws shares it.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/startup/graphics.h"

#include <SDL.h>

#include <exception>
#include <memory>
#include <string>

class BenchGlWindow {
public:
    static constexpr int width = 320;
    static constexpr int height = 180;

    BenchGlWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = std::string("no display: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                   height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) {
            error_ = std::string("no window: ") + SDL_GetError();
            return;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) {
            error_ = std::string("no OpenGL context: ") + SDL_GetError();
            return;
        }
        try {
            initGraphics();
            started_ = true;
        } catch (const std::exception& failure) {
            error_ = std::string("initGraphics: ") + failure.what();
        }
    }
    ~BenchGlWindow() {
        if (started_)
            shutdownGraphics();
        if (context_ != nullptr)
            SDL_GL_DeleteContext(context_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    BenchGlWindow(const BenchGlWindow&) = delete;
    BenchGlWindow& operator=(const BenchGlWindow&) = delete;

    bool ok() const { return started_; }
    const std::string& error() const { return error_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool started_ = false;
    std::string error_;
};

inline BenchGlWindow& benchGlWindow() {
    static BenchGlWindow window;
    return window;
}

// Whether the window has its context; a benchmark state (benchmark::State) is told to skip with
// the cause when not.
template <class State> bool haveBenchGlContext(State& state) {
    BenchGlWindow& window = benchGlWindow();
    if (!window.ok())
        state.SkipWithError(window.error().c_str());
    return window.ok();
}

// A frame buffer drawing into colour with a packed depth and stencil buffer of its size.
inline std::shared_ptr<Ky::FrameBuffer> benchTarget(const std::shared_ptr<Ky::Texture>& colour) {
    const auto frameBuffer = Ky::FrameBuffer::create();
    frameBuffer->attachColorTexture(0, colour, 0, 0);
    const auto depthStencil =
        Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, colour->width(), colour->height(), 0);
    frameBuffer->attachDepthRenderBuffer(depthStencil);
    frameBuffer->attachStencilRenderBuffer(depthStencil);
    return frameBuffer;
}
