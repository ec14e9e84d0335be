#pragma once
// The main window's procedure: it draws a frame on every repaint, answers the player's keys and
// turns closing the window into a quit request. The player it draws and the state of the graphics
// layer are told to it by the start-up.

#include "player/front_end/redraw_need.h"

#include <windows.h>

#include <exception>

class Player;

// What the window procedure acts on.
struct WindowPlayback {
    Player* player = nullptr;   // the active player; none while nothing plays
    bool loadingScreen = false; // the active player plays the loading project: drawn, not ticked
    RedrawNeed redraw;          // whether the active player's next frame must be drawn
    // The graphics layer runs: a new client size reaches the viewport only then (a full-screen
    // window is shown before the layer starts).
    bool graphicsRunning = false;
    // An exception that left a drawing or a key's action: the procedure posts a quit request, and
    // the loop that dispatched the message throws it (rethrowWindowFailure).
    std::exception_ptr failure;
};

WindowPlayback& windowPlayback();

// Throws the exception the window procedure caught since the last call, if any.
void rethrowWindowFailure();

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
