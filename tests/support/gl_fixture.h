#pragma once
// Test support for code that needs OpenGL: a hidden SDL2 window with a current compatibility
// context, the GoogleTest fixture GlTest that starts the graphics layer on it once per test
// program, and pixel read-back helpers.
//
// Under Xvfb (the test command runs every test under xvfb-run) Mesa's llvmpipe gives an OpenGL 4.5
// compatibility context. Run by hand without a display, the fixture skips its tests with a message
// naming the cause; the test command sets KY_TEST_REQUIRE_GL=1, under which a missing context
// fails the test instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct SDL_Window;

namespace KyTest {

// A hidden window with an OpenGL compatibility context (OpenGL 2.1 is requested; the driver may
// give more), made current on construction. Construction does not throw: ok() says whether it
// worked and error() why not.
class GlWindow {
public:
    explicit GlWindow(int width = 256, int height = 256);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Presents the back buffer.
    void swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_;
    int height_;
    std::string error_;
};

// Whether a test that cannot make an OpenGL context fails (KY_TEST_REQUIRE_GL set to anything but
// "0" or empty) instead of being skipped.
bool glRequired();

// Ends the current test when the window has no context: a failure when glRequired(), else a skip;
// both name the cause.
#define KY_SKIP_OR_FAIL_WITHOUT_CONTEXT(window)                                                    \
    do {                                                                                           \
        if (!(window).ok()) {                                                                      \
            if (::KyTest::glRequired())                                                            \
                GTEST_FAIL() << (window).error() << " (KY_TEST_REQUIRE_GL is set)";                \
            GTEST_SKIP() << (window).error();                                                      \
        }                                                                                          \
    } while (false)

// One pixel as 8-bit red, green, blue and alpha.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

inline bool operator==(const Rgba8& x, const Rgba8& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const Rgba8& x, const Rgba8& y) {
    return !(x == y);
}
std::ostream& operator<<(std::ostream& out, const Rgba8& pixel);

// Reads pixels of the frame buffer bound for reading (the window's back buffer when no frame
// buffer object is bound) in GL's coordinates: (0, 0) is the lower left corner and rows run
// upwards.
// A pixel pack buffer that is bound does not receive the data; GL's bindings are left as found.
Rgba8 readPixel(int x, int y);
std::vector<Rgba8> readPixels(int x, int y, int width, int height);

// The same from the window's back buffer, whatever frame buffer is bound.
Rgba8 readBackBufferPixel(int x, int y);
std::vector<Rgba8> readBackBufferPixels(int x, int y, int width, int height);

// A fixture whose tests run with a current context on which initGraphics has run. The window and
// the started graphics layer are made by the first test that needs them and kept for the rest of
// the test program; shutdownGraphics runs when the program's tests end.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The shared window (valid in a test that was not skipped).
    static GlWindow& window();
};

} // namespace KyTest
