#pragma once
// Test support: a hidden window with a plain WGL context, current on the calling thread while the
// object lives.

#include "gfx/binding/gl_api.h"

#include <windows.h>

class WglTestWindow {
public:
    WglTestWindow();
    ~WglTestWindow();
    WglTestWindow(const WglTestWindow&) = delete;
    WglTestWindow& operator=(const WglTestWindow&) = delete;

    // Whether the context was made and is current; else failure() says which step failed.
    bool current() const { return current_; }
    const char* failure() const { return failure_; }

private:
    HWND window_ = nullptr;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    bool current_ = false;
    const char* failure_ = "";
};
