#pragma once
// The player's answer to SDL's events: quitting, window resizes and the keyboard.

#include <SDL.h>

#include <functional>

class Player;

// Keys beyond the player's own (the maker's keys of "--watch"): true when the key was acted on.
using ExtraKeys = std::function<bool(SDL_Keycode)>;

// Takes every queued event. False when one of them asks the program to end (the window closed or
// Esc pressed). The full-screen key switches window (nothing while it is null); the seek and pause
// keys act on player; while it is null (during loading) only quitting, resizing and the
// full-screen key act. Other keys go to extraKeys, when there are any. windowChanged (when given)
// is set when an event of the window came (resized, shown, uncovered: its picture is to be drawn
// again).
bool pollEvents(SDL_Window* window, Player* player, const ExtraKeys& extraKeys = {},
                bool* windowChanged = nullptr);
