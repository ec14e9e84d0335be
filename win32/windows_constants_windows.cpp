// The platform-free part's copies of Windows numbers, checked against the Windows headers: a wrong
// number does not build.

#include "win32/windows_constants.h"

#include "gfx/binding/wgl_entry_points.h"

#include <windows.h>

// CW_USEDEFAULT is a signed int, so the constant is cast from 0x80000000 to the same -2147483648;
// left unsigned, it would compare signed with unsigned.
static_assert(windowDefaultPosition == CW_USEDEFAULT);

// Both halves of a pair must hold. A constant added to the header is checked only once it gets a
// line here.
static_assert(VirtualKey::escape == VK_ESCAPE && VirtualKey::space == VK_SPACE);
static_assert(VirtualKey::pageUp == VK_PRIOR && VirtualKey::pageDown == VK_NEXT);
static_assert(VirtualKey::left == VK_LEFT && VirtualKey::up == VK_UP);
static_assert(VirtualKey::right == VK_RIGHT && VirtualKey::down == VK_DOWN);

// The WGL_..._ARB names are not in windows.h; they come with the binding header.
static_assert(WglAttribute::numberPixelFormats == WGL_NUMBER_PIXEL_FORMATS_ARB);
static_assert(WglAttribute::drawToWindow == WGL_DRAW_TO_WINDOW_ARB);
static_assert(WglAttribute::acceleration == WGL_ACCELERATION_ARB);
static_assert(WglAttribute::supportOpenGl == WGL_SUPPORT_OPENGL_ARB);
static_assert(WglAttribute::doubleBuffer == WGL_DOUBLE_BUFFER_ARB);
static_assert(WglAttribute::pixelType == WGL_PIXEL_TYPE_ARB);
static_assert(WglAttribute::depthBits == WGL_DEPTH_BITS_ARB);
// This is a value for the acceleration attribute, as typeRgba is for pixelType, not an attribute
// of its own.
static_assert(WglAttribute::fullAcceleration == WGL_FULL_ACCELERATION_ARB);
static_assert(WglAttribute::typeRgba == WGL_TYPE_RGBA_ARB);
static_assert(WglAttribute::sampleBuffers == WGL_SAMPLE_BUFFERS_ARB);
static_assert(WglAttribute::samples == WGL_SAMPLES_ARB);
static_assert(WglAttribute::contextMajorVersion == WGL_CONTEXT_MAJOR_VERSION_ARB);
static_assert(WglAttribute::contextMinorVersion == WGL_CONTEXT_MINOR_VERSION_ARB);
static_assert(WglAttribute::framebufferSrgbCapable == WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB);

// Failures are negative, from -1 to -6, but restart is 1: a test for below zero misses it, while a
// comparison with successful catches it.
static_assert(DisplayChange::successful == DISP_CHANGE_SUCCESSFUL);
static_assert(DisplayChange::restart == DISP_CHANGE_RESTART);
static_assert(DisplayChange::failed == DISP_CHANGE_FAILED);
static_assert(DisplayChange::badMode == DISP_CHANGE_BADMODE);
static_assert(DisplayChange::notUpdated == DISP_CHANGE_NOTUPDATED);
static_assert(DisplayChange::badFlags == DISP_CHANGE_BADFLAGS);
static_assert(DisplayChange::badParam == DISP_CHANGE_BADPARAM);
static_assert(DisplayChange::badDualView == DISP_CHANGE_BADDUALVIEW);
