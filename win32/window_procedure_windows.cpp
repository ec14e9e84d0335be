/*
 * Window messages reach handle through windowProc, which keeps an exception that escapes it in the
 * single WindowPlayback shared with the start-up code. A repaint draws the active player's frame,
 * and size and key messages act on the same state. Quitting is requested through the message
 * queue, so the window outlives WM_CLOSE.
 */
#include "win32/window_procedure.h"

#include "player/front_end/player_graphics.h"
#include "player/front_end/player_keys.h"
#include "player/player.h"
#include "win32/main_window.h"
#include "win32/virtual_keys.h"

#include <optional>
#include <utility>

namespace {

void paint(HWND window) {
    WindowPlayback& playback = windowPlayback();
    Player* player = playback.player;
    if (playback.loadingScreen) {
        player->render();
        SwapBuffers(mainWindow().deviceContext);
    } else if (player->tick()) {
        const RedrawNeed::Clock::time_point now = RedrawNeed::Clock::now();
        player->render();
        SwapBuffers(mainWindow().deviceContext);
        playback.redraw.drawn(*player, now);
    } else {
        PostQuitMessage(0);
    }
    // Without BeginPaint the update region stays set, and Windows would send WM_PAINT again and
    // again.
    ValidateRect(window, nullptr);
}

// True when the key was the player's.
bool pressKey(WPARAM virtualKey) {
    const std::optional<PlayerKey> key = playerKeyOfVirtualKey(static_cast<int>(virtualKey));
    if (!key)
        return false;
    // The player may be null here, since keys also arrive while nothing plays.
    if (!applyPlayerKey(*key, windowPlayback().player))
        PostQuitMessage(0);
    return true;
}

LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        // An lParam of 0x02D00500 gives 1280 by 720.
        const int width = LOWORD(lParam);
        const int height = HIWORD(lParam);
        // A minimised window reports 0 by 0, which leaves the viewport as it was.
        if (width == 0 || height == 0 || !windowPlayback().graphicsRunning)
            break;
        resizeViewport(width, height);
        windowPlayback().redraw.forget();
        return 0;
    }
    case WM_PAINT:
        if (windowPlayback().player == nullptr)
            break;
        paint(window);
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (pressKey(wParam))
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

WindowPlayback& windowPlayback() {
    static WindowPlayback playback;
    return playback;
}

void rethrowWindowFailure() {
    WindowPlayback& playback = windowPlayback();
    // The slot is emptied before the throw, so a failure is thrown once.
    if (playback.failure)
        std::rethrow_exception(std::exchange(playback.failure, nullptr));
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may cross the system's frames of the dispatch: it is kept for the loop.
    try {
        return handle(window, message, wParam, lParam);
    } catch (...) {
        WindowPlayback& playback = windowPlayback();
        // The first failure is kept; a later one before the rethrow is dropped.
        if (!playback.failure)
            playback.failure = std::current_exception();
        // Nothing more is drawn: the loop ends and throws the failure.
        ValidateRect(window, nullptr);
        PostQuitMessage(1);
        return 0;
    }
}
