/*
 * Runs the launcher as a modal dialog and carries its result to the caller. showLauncher stores
 * the caption and blocks in DialogBoxParamA. Meanwhile Windows calls LauncherDialog, which fills
 * the controls on WM_INITDIALOG and reacts to the two buttons. Caption, listed modes and settings
 * pass between these calls through one shared LauncherState, so one dialog at a time is assumed.
 * The rules for what is listed and what a selection means come from launcher_choices; the code
 * here moves data between them and the controls.
 */
#include "win32/launcher_dialog.h"

#include "gfx/binding/wgl_entry_points.h"
#include "win32/audio_devices.h"
#include "win32/launcher_choices.h"
#include "win32/resource_ids.h"
#include "win32/wgl_probe.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the dialog keeps while it is open: the caption, the listed modes (by list position) and the
// settings of "Run!".
struct LauncherState {
    std::string caption;
    std::vector<VideoMode> modes;
    LaunchSettings settings;
};

// Made on first use and kept until the process ends, so the settings are still there for
// showLauncher after the dialog is gone.
LauncherState& launcherState() {
    static LauncherState state;
    return state;
}

void setIcons(HWND dialog) {
    const HINSTANCE module = GetModuleHandleA(nullptr);
    // With LR_DEFAULTSIZE a size of 0 means the system's standard icon size; the small icon is
    // asked for at 16 pixels. An icon that fails to load is passed over, and the dialog opens
    // without it.
    for (const auto& [which, size] : {std::pair{ICON_BIG, 0}, std::pair{ICON_SMALL, 16}}) {
        const HANDLE icon = LoadImageA(module, MAKEINTRESOURCEA(KY_PROGRAM_ICON), IMAGE_ICON, size,
                                       size, LR_DEFAULTSIZE);
        if (icon != nullptr)
            SendMessageA(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

std::vector<VideoMode> enumeratedModes() {
    std::vector<VideoMode> modes;
    DEVMODEA mode{};
    // dmSize must be set before the first call, since Windows uses it to tell which version of the
    // structure it is filling.
    mode.dmSize = sizeof mode;
    mode.dmSpecVersion = DM_SPECVERSION;
    // Index 0 upwards walks the modes of the current display device (null name) until the call
    // returns zero. Duplicates and low depths are kept here and filtered by launcherVideoModes.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
                         mode.dmDisplayFrequency});
    return modes;
}

void addString(HWND dialog, int control, UINT message, const std::string& text) {
    SendDlgItemMessageA(dialog, control, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void fillVideoModes(HWND dialog) {
    LauncherState& state = launcherState();
    // This entry must be added first: it takes list position 0, so position n stands for
    // state.modes[n - 1], as settingsOnRun expects. The control has to keep the order in which
    // strings are added.
    addString(dialog, KY_VIDEO_MODE_LIST, LB_ADDSTRING, keepVideoModeEntry);
    SendDlgItemMessageA(dialog, KY_VIDEO_MODE_LIST, LB_SETCURSEL, 0, 0);
    state.modes = launcherVideoModes(enumeratedModes());
    for (const VideoMode& mode : state.modes)
        addString(dialog, KY_VIDEO_MODE_LIST, LB_ADDSTRING, videoModeText(mode));
}

void fillAntiAliasing(HWND dialog, HDC deviceContext, const WglCapabilities& capabilities) {
    PixelFormatAttributeQuery query;
    // Without the extension query stays empty, which antiAliasingChoices answers with "Off" alone,
    // so the entry point is not called.
    if (capabilities.pixelFormat)
        query = [deviceContext](int format, int attribute) -> std::optional<int> {
            int value = 0;
            // Asks for one attribute of layer plane 0, the main plane. A failure becomes nullopt,
            // so that format adds no sample count.
            if (!KyGl::wglGetPixelFormatAttribivARB(deviceContext, format, 0, 1, &attribute,
                                                    &value))
                return std::nullopt;
            return value;
        };
    const AntiAliasingChoices choices = antiAliasingChoices(capabilities.multisample, query);
    for (const std::string& entry : choices.entries)
        addString(dialog, KY_ANTI_ALIASING_COMBO, CB_ADDSTRING, entry);
    SendDlgItemMessageA(dialog, KY_ANTI_ALIASING_COMBO, CB_SETCURSEL,
                        static_cast<WPARAM>(choices.selected), 0);
    // The box is only ever enabled here. With "Off" as its sole entry it stays in the state the
    // dialog resource gives it.
    if (choices.enabled)
        EnableWindow(GetDlgItem(dialog, KY_ANTI_ALIASING_COMBO), TRUE);
}

void fillAudioDevices(HWND dialog) {
    std::vector<std::string> entries;
    // An exception must not leave through the dialog procedure into Windows' own code, so the list
    // falls back to one entry and the launcher stays usable.
    try {
        entries = audioDeviceEntries(processAudioDevices());
    } catch (...) {
        // A library that cannot count its devices offers none.
        entries = {"None available"};
    }
    for (const std::string& entry : entries)
        addString(dialog, KY_AUDIO_DEVICE_COMBO, CB_ADDSTRING, entry);
    SendDlgItemMessageA(dialog, KY_AUDIO_DEVICE_COMBO, CB_SETCURSEL, 0, 0);
}

void initDialog(HWND dialog) {
    SetWindowTextA(dialog, launcherState().caption.c_str());
    setIcons(dialog);
    // The device context is needed for the pixel format queries in fillAntiAliasing. The query
    // that captures it is gone when that call returns, so it can be released at the end.
    const HDC deviceContext = GetDC(dialog);
    fillVideoModes(dialog);
    // Asked with no device context: a throw-away window and context answer, before any exists.
    const WglCapabilities capabilities = WglCapabilities::of(WglProbe(nullptr));
    fillAntiAliasing(dialog, deviceContext, capabilities);
    fillAudioDevices(dialog);
    CheckDlgButton(dialog, KY_FULLSCREEN_BOX, BST_CHECKED);
    if (capabilities.srgbFramebuffer)
        EnableWindow(GetDlgItem(dialog, KY_DISABLE_SRGB_BOX), TRUE);
    ReleaseDC(dialog, deviceContext);
}

int selectedIndex(HWND dialog, int control, UINT message) {
    return static_cast<int>(SendDlgItemMessageA(dialog, control, message, 0, 0));
}

// Takes a snapshot of the controls. The list and combo boxes answer -1 when nothing is selected;
// settingsOnRun handles that for the video mode and anti-aliasing.
LauncherSelection selection(HWND dialog) {
    LauncherSelection selection;
    selection.videoMode = selectedIndex(dialog, KY_VIDEO_MODE_LIST, LB_GETCURSEL);
    selection.fullscreen = IsDlgButtonChecked(dialog, KY_FULLSCREEN_BOX) == BST_CHECKED;
    selection.antiAliasingEntries.clear();
    const int entries = selectedIndex(dialog, KY_ANTI_ALIASING_COMBO, CB_GETCOUNT);
    for (int i = 0; i < entries; ++i) {
        char text[64] = {};
        // The length excludes the terminating zero, so at most 63 characters fit the 64 bytes. A
        // longer text is not fetched, as CB_GETLBTEXT has no size limit of its own.
        if (SendDlgItemMessageA(dialog, KY_ANTI_ALIASING_COMBO, CB_GETLBTEXTLEN,
                                static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text))
            SendDlgItemMessageA(dialog, KY_ANTI_ALIASING_COMBO, CB_GETLBTEXT,
                                static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        // Added even when the text stayed empty, so that positions in the vector keep matching the
        // combo box's indices.
        selection.antiAliasingEntries.emplace_back(text);
    }
    selection.antiAliasing = selectedIndex(dialog, KY_ANTI_ALIASING_COMBO, CB_GETCURSEL);
    // No selection (-1) becomes device 0.
    selection.audioDevice = std::max(0, selectedIndex(dialog, KY_AUDIO_DEVICE_COMBO, CB_GETCURSEL));
    selection.disableSrgb = IsDlgButtonChecked(dialog, KY_DISABLE_SRGB_BOX) == BST_CHECKED;
    return selection;
}

std::optional<MonitorArea> nearestMonitor(HWND dialog) {
    MONITORINFO info{};
    // GetMonitorInfoA requires cbSize to be set beforehand and fails otherwise.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info))
        return std::nullopt;
    return MonitorArea{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                       info.rcMonitor.bottom};
}

void endDialog(HWND dialog, INT_PTR result) {
    // Swapping with an empty vector gives the memory back, which clear() need not do. The modes
    // are therefore gone once the dialog ends, and run must read them before this call.
    std::vector<VideoMode>().swap(launcherState().modes);
    EndDialog(dialog, result);
}

void run(HWND dialog) {
    const RunOutcome outcome = settingsOnRun(selection(dialog), launcherState().modes,
                                             [dialog] { return nearestMonitor(dialog); });
    // The dialog is not ended here, so the user can correct the choice and press the button again.
    if (!outcome.settings) {
        // The box has no owner window; MB_TASKMODAL still blocks the dialog until it is dismissed.
        MessageBoxA(nullptr, outcome.message.c_str(), nullptr,
                    (outcome.warning ? MB_ICONWARNING : MB_ICONERROR) | MB_TASKMODAL);
        return;
    }
    // Must be stored before the dialog ends, because showLauncher reads it as soon as
    // DialogBoxParamA returns.
    launcherState().settings = *outcome.settings;
    endDialog(dialog, 1);
}

} // namespace

bool showLauncher(HINSTANCE instance, const std::string& title, LaunchSettings& settings) {
    launcherState().caption = title;
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(KY_LAUNCHER_DIALOG), nullptr,
                                           LauncherDialog, 0);
    // 1 comes from run and 0 from cancelling. DialogBoxParamA itself returns 0 or -1 when the
    // dialog cannot be made, so one comparison covers all of these.
    if (result < 1)
        return false;
    settings = launcherState().settings;
    return true;
}

INT_PTR CALLBACK LauncherDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        // TRUE lets Windows give the keyboard focus to the first control.
        return TRUE;
    case WM_COMMAND:
        // The high word holds the notification code. Selection changes in the list and combo boxes
        // also arrive as WM_COMMAND and are left alone here.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            run(dialog);
            return TRUE;
        }
        // Windows also sends IDCANCEL for the Esc key and the close box, so they end the dialog
        // the same way as the button.
        if (LOWORD(wParam) == IDCANCEL) {
            endDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
