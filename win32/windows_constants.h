#pragma once
// The Windows numbers the platform-free part of the front end needs, as its own constants: the
// Win32 glue checks each against the Windows headers at compile time, so a wrong number cannot
// build there.

#include <cstdint>

// Window position "let the system choose" (CW_USEDEFAULT).
constexpr std::int32_t windowDefaultPosition = static_cast<std::int32_t>(0x80000000u);

// Virtual-key codes (VK_).
namespace VirtualKey {
constexpr int escape = 0x1B;   // VK_ESCAPE
constexpr int space = 0x20;    // VK_SPACE
constexpr int pageUp = 0x21;   // VK_PRIOR
constexpr int pageDown = 0x22; // VK_NEXT
constexpr int left = 0x25;     // VK_LEFT
constexpr int up = 0x26;       // VK_UP
constexpr int right = 0x27;    // VK_RIGHT
constexpr int down = 0x28;     // VK_DOWN
} // namespace VirtualKey

// Pixel-format and context attributes of the WGL extensions (WGL_..._ARB).
namespace WglAttribute {
constexpr std::int32_t numberPixelFormats = 0x2000;     // WGL_NUMBER_PIXEL_FORMATS_ARB
constexpr std::int32_t drawToWindow = 0x2001;           // WGL_DRAW_TO_WINDOW_ARB
constexpr std::int32_t acceleration = 0x2003;           // WGL_ACCELERATION_ARB
constexpr std::int32_t supportOpenGl = 0x2010;          // WGL_SUPPORT_OPENGL_ARB
constexpr std::int32_t doubleBuffer = 0x2011;           // WGL_DOUBLE_BUFFER_ARB
constexpr std::int32_t pixelType = 0x2013;              // WGL_PIXEL_TYPE_ARB
constexpr std::int32_t depthBits = 0x2022;              // WGL_DEPTH_BITS_ARB
constexpr std::int32_t fullAcceleration = 0x2027;       // WGL_FULL_ACCELERATION_ARB
constexpr std::int32_t typeRgba = 0x202B;               // WGL_TYPE_RGBA_ARB
constexpr std::int32_t sampleBuffers = 0x2041;          // WGL_SAMPLE_BUFFERS_ARB
constexpr std::int32_t samples = 0x2042;                // WGL_SAMPLES_ARB
constexpr std::int32_t contextMajorVersion = 0x2091;    // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr std::int32_t contextMinorVersion = 0x2092;    // WGL_CONTEXT_MINOR_VERSION_ARB
constexpr std::int32_t framebufferSrgbCapable = 0x20A9; // WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB
} // namespace WglAttribute

// Results of ChangeDisplaySettingsA (DISP_CHANGE_).
namespace DisplayChange {
constexpr long successful = 0;   // DISP_CHANGE_SUCCESSFUL
constexpr long restart = 1;      // DISP_CHANGE_RESTART
constexpr long failed = -1;      // DISP_CHANGE_FAILED
constexpr long badMode = -2;     // DISP_CHANGE_BADMODE
constexpr long notUpdated = -3;  // DISP_CHANGE_NOTUPDATED
constexpr long badFlags = -4;    // DISP_CHANGE_BADFLAGS
constexpr long badParam = -5;    // DISP_CHANGE_BADPARAM
constexpr long badDualView = -6; // DISP_CHANGE_BADDUALVIEW
} // namespace DisplayChange
