#pragma once
// Choosing the main window's pixel format: the attribute lists handed to wglChoosePixelFormatARB
// and the order in which the front end asks for them, over an injected chooser.

#include "win32/wgl_extensions.h"

#include <cstdint>
#include <functional>
#include <vector>

// The attribute list of wglChoosePixelFormatARB: key/value pairs followed by a single 0.
class WglAttribList {
public:
    WglAttribList() : values_{0} {}

    // Replaces the value of key when the list holds it, else appends the pair before the 0.
    void set(std::int32_t key, std::int32_t value);

    // The list as WGL reads it, ending with the 0.
    const std::int32_t* data() const { return values_.data(); }
    const std::vector<std::int32_t>& values() const { return values_; }

private:
    std::vector<std::int32_t> values_;
};

// An accelerated, double-buffered RGBA window format with 16 depth bits.
WglAttribList basePixelFormatAttributes();

// What wglChoosePixelFormatARB answered for a list (asked for room for one format).
struct PixelFormatAnswer {
    bool succeeded = false; // the call returned TRUE
    int format = 0;
    unsigned count = 0;
};

using PixelFormatChooser = std::function<PixelFormatAnswer(const WglAttribList&)>;
// ChoosePixelFormat with the legacy descriptor; 0 when none.
using LegacyPixelFormatChooser = std::function<int()>;

struct PixelFormatChoice {
    int format = 0; // 0: no format was found
    // False when the chosen format cannot do the sRGB transfer, so the graphics layer must not
    // use an sRGB frame buffer.
    bool srgbFramebufferAllowed = false;
};

// Without the pixel-format extension, the legacy chooser's format (the sample count ignored, no
// sRGB frame buffer). With it the first of these requests that succeeds (the call succeeded with a
// format and a count) wins:
//   1. samples above 0, multisample and an sRGB extension: base + sRGB-capable + samples;
//   2. samples above 0 and multisample: base + samples (no sRGB frame buffer);
//   3. an sRGB extension: base + sRGB-capable, where any non-zero format counts;
//   4. the base list alone (no sRGB frame buffer); format 0 when it fails too.
PixelFormatChoice choosePixelFormat(const WglCapabilities& capabilities, std::int32_t samples,
                                    const PixelFormatChooser& choose,
                                    const LegacyPixelFormatChooser& chooseLegacy);
