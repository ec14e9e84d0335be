/*
 * Builds attribute lists for the pixel format extension and tries them from the most to the least
 * demanding. The driver is reached only through the two callbacks. Multisampling ranks above sRGB:
 * when both together fail, sRGB is given up first.
 */
#include "win32/pixel_format_choice.h"

#include "win32/windows_constants.h"

// The list is key, value, key, value and a closing 0, and the search relies on that 0 to stop. A
// known key gets its value replaced. A new key overwrites the 0, then value and a fresh 0 follow:
// {0} becomes {key, value, 0}.
void WglAttribList::set(std::int32_t key, std::int32_t value) {
    std::size_t i = 0;
    for (; values_[i] != 0; i += 2) {
        if (values_[i] == key) {
            values_[i + 1] = value;
            return;
        }
    }
    values_[i] = key;
    values_.push_back(value);
    values_.push_back(0);
}

WglAttribList basePixelFormatAttributes() {
    using namespace WglAttribute;
    WglAttribList list;
    list.set(drawToWindow, 1);
    list.set(supportOpenGl, 1);
    list.set(doubleBuffer, 1);
    list.set(acceleration, fullAcceleration);
    list.set(pixelType, typeRgba);
    list.set(depthBits, 16);
    return list;
}

namespace {

// Takes the list by value, as withSamples does, so base stays unchanged for the later attempts.
WglAttribList withSrgb(WglAttribList list) {
    list.set(WglAttribute::framebufferSrgbCapable, 1);
    return list;
}

WglAttribList withSamples(WglAttribList list, std::int32_t samples) {
    list.set(WglAttribute::samples, samples);
    list.set(WglAttribute::sampleBuffers, 1);
    return list;
}

bool found(const PixelFormatAnswer& answer) {
    return answer.succeeded && answer.format != 0 && answer.count != 0;
}

} // namespace

PixelFormatChoice choosePixelFormat(const WglCapabilities& capabilities, std::int32_t samples,
                                    const PixelFormatChooser& choose,
                                    const LegacyPixelFormatChooser& chooseLegacy) {
    // The second member tells the caller whether an sRGB frame buffer may be used. It is true only
    // for a format that was requested with the sRGB attribute.
    if (!capabilities.pixelFormat)
        return {chooseLegacy(), false};
    const WglAttribList base = basePixelFormatAttributes();
    if (samples > 0 && capabilities.multisample) {
        if (capabilities.srgbFramebuffer) {
            const PixelFormatAnswer answer = choose(withSamples(withSrgb(base), samples));
            if (found(answer))
                return {answer.format, true};
        }
        const PixelFormatAnswer answer = choose(withSamples(base, samples));
        if (found(answer))
            return {answer.format, false};
    }
    if (capabilities.srgbFramebuffer) {
        const PixelFormatAnswer answer = choose(withSrgb(base));
        if (answer.format != 0)
            return {answer.format, true};
    }
    const PixelFormatAnswer answer = choose(base);
    // Format 0 tells the caller that no attempt gave a usable format.
    return {found(answer) ? answer.format : 0, false};
}
