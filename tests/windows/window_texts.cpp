// window-texts: prints what a top-level window of another program shows, found by its caption: its
// class, then every child control with its number, class, text and state (the one with the
// keyboard focus marked), and the entries of list and combo boxes with the selected one marked.
// The Windows player's runs under Wine read the launcher and the message boxes through it (the
// controls are no X windows of their own), and follow the launcher's focus from control to control.
//
//   window-texts <caption>
// Exit status 1 when no window has that caption.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

// Text is asked for in UTF-16, which Wine passes between processes for every message here.
LRESULT askW(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        return -1;
    return static_cast<LRESULT>(result);
}

std::string utf8(const wchar_t* text) {
    char bytes[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

std::string textOf(HWND window) {
    wchar_t text[1024] = {};
    askW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return utf8(text);
}

void printEntries(HWND control, UINT countMessage, UINT lengthMessage, UINT textMessage,
                  UINT selectionMessage) {
    const LRESULT count = ask(control, countMessage);
    const LRESULT selected = ask(control, selectionMessage);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[1024] = {};
        if (askW(control, lengthMessage, static_cast<WPARAM>(i)) < 1024)
            askW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        std::printf("  entry %d%s \"%s\"\n", static_cast<int>(i), i == selected ? " selected" : "",
                    utf8(text).c_str());
    }
}

// lParam: the control with the keyboard focus of the window's thread (null for none).
BOOL CALLBACK printControl(HWND control, LPARAM lParam) {
    char className[256] = {};
    GetClassNameA(control, className, sizeof className);
    const std::string kind = className;
    std::printf("control %d %s%s", GetDlgCtrlID(control), className,
                IsWindowEnabled(control) ? "" : " disabled");
    if (kind == "Button")
        std::printf("%s", ask(control, BM_GETCHECK) == BST_CHECKED ? " checked" : "");
    std::printf(" \"%s\"%s\n", textOf(control).c_str(),
                control == reinterpret_cast<HWND>(lParam) ? " focused" : "");
    if (kind == "ListBox")
        printEntries(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL);
    else if (kind == "ComboBox")
        printEntries(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-texts <caption>\n");
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::printf("no window \"%s\"\n", argv[1]);
        return 1;
    }
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    std::printf("window \"%s\" class %s%s\n", argv[1], className,
                IsWindowVisible(window) ? "" : " hidden");
    // The focus belongs to the thread that made the window: asked of that thread.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    HWND focus = nullptr;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread))
        focus = thread.hwndFocus;
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(focus));
    return 0;
}
