#pragma once
// Test support: the window's sample count as the graphics layer sees it (the process-wide GL
// limits), posed for a scope and put back at its end.

#include "gfx/binding/gl_context.h"

#include <cstdint>

namespace KyTest {

class WindowSamples {
public:
    explicit WindowSamples(std::int32_t count) : saved_(Ky::glLimits().sampleCount) {
        setGlSampleCount(count);
    }
    ~WindowSamples() { setGlSampleCount(saved_); }
    WindowSamples(const WindowSamples&) = delete;
    WindowSamples& operator=(const WindowSamples&) = delete;

private:
    std::int32_t saved_;
};

} // namespace KyTest
