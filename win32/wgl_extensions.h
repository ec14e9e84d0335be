#pragma once
// Which WGL extensions the driver offers: a table of 43 known extensions, indexed by feature
// number, filled from the driver's extension string. An extension counts only when every entry
// point the front end calls for it resolved: a driver that names an extension whose functions
// cannot be fetched would otherwise lead to a call through a null pointer.

#include <array>
#include <cstddef>

constexpr std::size_t wglExtensionCount = 43;

// The feature numbers the front end reads.
enum class WglExtension : std::size_t {
    ArbCreateContext = 3,
    ArbExtensionsString = 6,
    ArbFramebufferSrgb = 7,
    ArbMultisample = 9,
    ArbPixelFormat = 11,
    ExtFramebufferSrgb = 19,
    ExtSwapControl = 25,
};

// One flag per feature number.
class WglExtensionTable {
public:
    bool has(WglExtension extension) const { return flags_[static_cast<std::size_t>(extension)]; }
    bool operator[](std::size_t index) const { return flags_.at(index); }
    void set(std::size_t index, bool offered) { flags_.at(index) = offered; }
    bool operator==(const WglExtensionTable& other) const { return flags_ == other.flags_; }

private:
    std::array<bool, wglExtensionCount> flags_{};
};

// The name of feature number index ("WGL_ARB_multisample"); "" above 42.
const char* wglExtensionName(std::size_t index);

// Which of the seven WGL entry points wglGetProcAddress resolved.
struct WglEntryPoints {
    bool getExtensionsString = false;    // wglGetExtensionsStringARB
    bool swapInterval = false;           // wglSwapIntervalEXT
    bool getSwapInterval = false;        // wglGetSwapIntervalEXT
    bool createContextAttribs = false;   // wglCreateContextAttribsARB
    bool getPixelFormatAttribiv = false; // wglGetPixelFormatAttribivARB
    bool getPixelFormatAttribfv = false; // wglGetPixelFormatAttribfvARB
    bool choosePixelFormat = false;      // wglChoosePixelFormatARB
};

// Sets every entry of table from the white-space separated names of extensions (repeated names
// and extra white space change nothing): an entry is set when its name is listed and the entry
// points the front end calls for it resolved (the extension string's function for
// WGL_ARB_extensions_string, the chooser and the attribute query for WGL_ARB_pixel_format, the
// context creator for WGL_ARB_create_context, the interval setter for WGL_EXT_swap_control).
// A null extensions (no extension-string function) leaves the table unchanged.
void readWglExtensions(const char* extensions, const WglEntryPoints& resolved,
                       WglExtensionTable& table);

// What the front end may ask of the driver, from the table.
struct WglCapabilities {
    bool pixelFormat = false;     // wglChoosePixelFormatARB and the attribute query
    bool multisample = false;     // WGL_ARB_multisample
    bool srgbFramebuffer = false; // WGL_ARB_framebuffer_sRGB or WGL_EXT_framebuffer_sRGB
    bool createContext = false;   // wglCreateContextAttribsARB
    bool swapControl = false;     // wglSwapIntervalEXT

    static WglCapabilities of(const WglExtensionTable& table);
};
