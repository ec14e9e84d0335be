#include "tests/support/gl_fixture.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/startup/graphics.h"
#include "tests/support/every_test_runs.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace KyTest {

GlWindow::GlWindow(int width, int height) : width_(width), height_(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("no display for an OpenGL window: ") + SDL_GetError();
        return;
    }
    // OpenGL 2.1 with no profile makes SDL create a legacy (compatibility) context, which Mesa
    // also creates under its version overrides for weaker drivers.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow("ky test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        error_ = std::string("cannot create an OpenGL window: ") + SDL_GetError();
        return;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window_);
    if (!context) {
        error_ = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        return;
    }
    if (SDL_GL_MakeCurrent(window_, context) != 0) {
        error_ = std::string("cannot make the OpenGL context current: ") + SDL_GetError();
        SDL_GL_DeleteContext(context);
        return;
    }
    context_ = context;
}

GlWindow::~GlWindow() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_)
        SDL_DestroyWindow(window_);
    // The video subsystem stays up until the process ends: closing it closes the X display,
    // which unloads Mesa's driver, and the leak checker could then no longer attribute the
    // driver's own leaks to the driver (and so not suppress them).
}

bool glRequired() {
    return everyTestMustRun();
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

std::ostream& operator<<(std::ostream& out, const Rgba8& pixel) {
    return out << "(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", "
               << int(pixel.a) << ")";
}

namespace {

GLint integerState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads into client memory even while a pixel pack buffer is bound, leaving the binding as found.
std::vector<Rgba8> readCurrent(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    std::vector<Rgba8> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool packBuffers = hasPixelBufferObjects() && glBindBuffer;
    const GLint packBuffer = packBuffers ? integerState(GL_PIXEL_PACK_BUFFER_BINDING) : 0;
    if (packBuffer != 0)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    const GLint alignment = integerState(GL_PACK_ALIGNMENT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (packBuffer != 0)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    return pixels;
}

} // namespace

Rgba8 readPixel(int x, int y) {
    return readCurrent(x, y, 1, 1).front();
}

std::vector<Rgba8> readPixels(int x, int y, int width, int height) {
    return readCurrent(x, y, width, height);
}

std::vector<Rgba8> readBackBufferPixels(int x, int y, int width, int height) {
    // With GL_EXT_framebuffer_blit the read binding is separate from the draw binding.
    const bool framebuffers = hasFramebufferObjects() && glBindFramebufferEXT;
    const GLenum target = hasGlExtension(Ky::GlExtension::ExtFramebufferBlit)
                              ? GLenum(GL_READ_FRAMEBUFFER_EXT)
                              : GLenum(GL_FRAMEBUFFER_EXT);
    const GLenum bindingQuery = target == GL_READ_FRAMEBUFFER_EXT
                                    ? GLenum(GL_READ_FRAMEBUFFER_BINDING_EXT)
                                    : GLenum(GL_FRAMEBUFFER_BINDING_EXT);
    const GLint framebuffer = framebuffers ? integerState(bindingQuery) : 0;
    if (framebuffer != 0)
        glBindFramebufferEXT(target, 0);
    const GLint readBuffer = integerState(GL_READ_BUFFER);
    glReadBuffer(GL_BACK);
    std::vector<Rgba8> pixels = readCurrent(x, y, width, height);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    if (framebuffer != 0)
        glBindFramebufferEXT(target, static_cast<GLuint>(framebuffer));
    return pixels;
}

Rgba8 readBackBufferPixel(int x, int y) {
    return readBackBufferPixels(x, y, 1, 1).front();
}

namespace {

// The window and the started graphics layer shared by every GlTest of the program.
struct GlSession {
    std::unique_ptr<GlWindow> window;
    bool graphicsStarted = false;
    std::string startError;
};

GlSession& session() {
    static GlSession instance;
    return instance;
}

// Stops the graphics layer and closes the window after the program's last test.
class GlSessionEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        GlSession& shared = session();
        if (shared.graphicsStarted)
            shutdownGraphics();
        shared.graphicsStarted = false;
        shared.window.reset();
    }
};

[[maybe_unused]] ::testing::Environment* const sessionEnvironment =
    ::testing::AddGlobalTestEnvironment(new GlSessionEnvironment);

} // namespace

void GlTest::SetUp() {
    GlSession& shared = session();
    if (!shared.window) {
        shared.window = std::make_unique<GlWindow>();
        if (shared.window->ok()) {
            try {
                initGraphics();
                shared.graphicsStarted = true;
            } catch (const std::exception& error) {
                shared.startError = error.what();
            }
        }
    }
    KY_SKIP_OR_FAIL_WITHOUT_CONTEXT(*shared.window);
    ASSERT_TRUE(shared.graphicsStarted) << "initGraphics failed: " << shared.startError;
    // A test starts with no GL error pending, as in a process of its own: one that a test before
    // it (of another suite of the program) left unread is not its own. GL keeps one flag an error
    // kind, each cleared as it is read.
    for (int kinds = 0; kinds < 16 && glGetError() != GL_NO_ERROR; ++kinds) {
    }
}

GlWindow& GlTest::window() {
    return *session().window;
}

} // namespace KyTest
