// The Windows player's glue on Wine's WGL over Mesa: what the capability probe finds and that it
// makes a window only when no context is current, the pixel formats the main window gets for the
// anti-aliasing choices, a refused display mode, and a second shutdown.

#include "gfx/binding/wgl_entry_points.h"
#include "tests/windows/wgl_test_window.h"
#include "win32/main_window.h"
#include "win32/wgl_probe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace win32_glue_test {

namespace {

// The windows made on this thread while it lives, by class name (from a computer-based-training
// hook, which sees every creation), but for the input-method window ("IME") that the system makes
// beside a thread's first window.
class WindowCreations {
public:
    WindowCreations() {
        classes().clear();
        hook_ = SetWindowsHookExA(WH_CBT, record, nullptr, GetCurrentThreadId());
    }
    ~WindowCreations() { UnhookWindowsHookEx(hook_); }
    WindowCreations(const WindowCreations&) = delete;
    WindowCreations& operator=(const WindowCreations&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    const std::vector<std::string>& made() const { return classes(); }

private:
    static std::vector<std::string>& classes() {
        static std::vector<std::string> made;
        return made;
    }
    static LRESULT CALLBACK record(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            char name[256] = {};
            GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
            if (std::string(name) != "IME")
                classes().push_back(name);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook_ = nullptr;
};

// The entries the front end reads, as Wine offers them over Mesa on a virtual X server.
struct ReadEntry {
    WglExtension extension;
    const char* name;
    bool offered;
};
const ReadEntry readEntries[] = {
    {WglExtension::ArbCreateContext, "WGL_ARB_create_context", true},
    {WglExtension::ArbFramebufferSrgb, "WGL_ARB_framebuffer_sRGB", false},
    {WglExtension::ArbMultisample, "WGL_ARB_multisample", true},
    {WglExtension::ArbPixelFormat, "WGL_ARB_pixel_format", true},
    {WglExtension::ExtFramebufferSrgb, "WGL_EXT_framebuffer_sRGB", true},
    {WglExtension::ExtSwapControl, "WGL_EXT_swap_control", true},
};

void expectWineTable(const WglExtensionTable& table) {
    for (const ReadEntry& entry : readEntries) {
        EXPECT_EQ(wglExtensionName(static_cast<std::size_t>(entry.extension)),
                  std::string(entry.name));
        EXPECT_EQ(table.has(entry.extension), entry.offered) << entry.name;
    }
}

TEST(WindowsGlue, ProbeWithoutContextUsesADummyWindowThatIsGoneAfterwards) {
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    const WindowCreations creations;
    ASSERT_TRUE(creations.hooked());
    const WglExtensionTable& table = WglProbe(nullptr);
    expectWineTable(table);
    EXPECT_EQ(creations.made(), std::vector<std::string>{"ky_wgl_dummy"});
    EXPECT_EQ(FindWindowA("ky_wgl_dummy", nullptr), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The same table object, filled again the same way.
    EXPECT_EQ(&WglProbe(nullptr), &table);
    expectWineTable(table);
}

TEST(WindowsGlue, ProbeWithACurrentContextMakesNoWindow) {
    const WglTestWindow window;
    ASSERT_TRUE(window.current()) << window.failure();
    const HGLRC context = wglGetCurrentContext();
    const WindowCreations creations;
    ASSERT_TRUE(creations.hooked());
    expectWineTable(WglProbe(nullptr));
    expectWineTable(WglProbe(wglGetCurrentDC()));
    EXPECT_EQ(creations.made(), std::vector<std::string>());
    EXPECT_EQ(wglGetCurrentContext(), context);
}

LaunchSettings windowedSettings(std::int32_t samples) {
    LaunchSettings settings;
    settings.x = settings.y = CW_USEDEFAULT;
    settings.width = 320;
    settings.height = 240;
    settings.samples = samples;
    settings.windowMode = windowed;
    return settings;
}

int pixelFormatAttribute(int attribute) {
    const HDC deviceContext = mainWindow().deviceContext;
    int value = -1;
    EXPECT_TRUE(KyGl::wglGetPixelFormatAttribivARB(deviceContext, GetPixelFormat(deviceContext), 0,
                                                   1, &attribute, &value));
    return value;
}

// Wine offers multisampled formats with 4 samples only: 8x finds none and falls back to a
// single-sampled sRGB-capable format.
TEST(WindowsGlue, AntiAliasingChoosesTheMainWindowsPixelFormat) {
    struct Case {
        std::int32_t samples;
        int expectedSamples;
    };
    for (const Case& test : {Case{4, 4}, Case{8, 0}, Case{0, 0}}) {
        SCOPED_TRACE(test.samples);
        createMainWindow(GetModuleHandleA(nullptr), windowedSettings(test.samples), "ky glue test");
        ASSERT_NE(mainWindow().window, nullptr);
        ASSERT_NE(wglGetCurrentContext(), nullptr);
        EXPECT_EQ(wglGetCurrentContext(), mainWindow().context);
        EXPECT_FALSE(IsWindowVisible(mainWindow().window)); // a window is shown by the start-up
        EXPECT_EQ(pixelFormatAttribute(WGL_SAMPLES_ARB), test.expectedSamples);
        EXPECT_EQ(pixelFormatAttribute(WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB), 1);
        shutdownWindow();
        EXPECT_EQ(mainWindow().window, nullptr);
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }
}

TEST(WindowsGlue, RefusedDisplayModeMakesNoWindow) {
    LaunchSettings settings;
    settings.width = 1024;
    settings.height = 768;
    settings.bitsPerPixel = 32;
    settings.refreshRate = 60;
    settings.windowMode = fullscreenVideoMode;
    const WindowCreations creations;
    ASSERT_TRUE(creations.hooked());
    try {
        createMainWindow(GetModuleHandleA(nullptr), settings, "ky glue refused mode");
        ADD_FAILURE() << "the display took 1024x768";
        shutdownWindow();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ChangeDisplaySettings: The graphics mode is not supported.");
    }
    EXPECT_EQ(mainWindow().window, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    for (const std::string& made : creations.made())
        EXPECT_NE(made, "ky glue refused mode");
    EXPECT_EQ(FindWindowA(nullptr, "ky glue refused mode"), nullptr);
}

// The cursor's display count after showing it once more (the count itself is Wine's).
int cursorCount() {
    const int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

TEST(WindowsGlue, ShutdownTwiceIsHarmless) {
    const int cursorBefore = cursorCount();
    LaunchSettings settings = windowedSettings(0);
    settings.x = settings.y = 0;
    settings.windowMode = fullscreenDesktop;
    createMainWindow(GetModuleHandleA(nullptr), settings, "ky glue full screen");
    ASSERT_NE(mainWindow().window, nullptr);
    EXPECT_TRUE(IsWindowVisible(mainWindow().window));
    EXPECT_EQ(cursorCount(), cursorBefore - 1);
    shutdownWindow();
    shutdownWindow();
    EXPECT_EQ(mainWindow().window, nullptr);
    EXPECT_EQ(mainWindow().context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(cursorCount(), cursorBefore);
    EXPECT_EQ(FindWindowA(nullptr, "ky glue full screen"), nullptr);
}

} // namespace

namespace {

// The program carries the launcher dialog and its icon group, which the icon drawn at build time
// fills at the sizes the launcher and the window class ask for.
TEST(WindowsGlue, ProgramCarriesItsLauncherDialogAndIcon) {
    const HMODULE program =
        LoadLibraryExA(KY_WINPLAYER_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << KY_WINPLAYER_PROGRAM;
    EXPECT_NE(FindResourceA(program, MAKEINTRESOURCEA(102), RT_DIALOG), nullptr);
    for (const int size : {0, 16, 32, 48}) {
        SCOPED_TRACE(size);
        const HANDLE icon = LoadImageA(program, MAKEINTRESOURCEA(104), IMAGE_ICON, size, size,
                                       LR_DEFAULTSIZE);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
        BITMAP colour{};
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
        EXPECT_EQ(colour.bmWidth, size == 0 ? GetSystemMetrics(SM_CXICON) : size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(program);
}

} // namespace

} // namespace win32_glue_test
