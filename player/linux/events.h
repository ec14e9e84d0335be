#pragma once
// The player's answer to SDL's events: quitting, window resizes and the keyboard.

#include <SDL.h>

class Player;

// Takes every queued event. False when one of them asks the program to end (the window closed or
// Esc pressed). The full-screen key switches window (nothing while it is null); the seek and pause
// keys act on player; while it is null (during loading) only quitting, resizing and the
// full-screen key act.
bool pollEvents(SDL_Window* window, Player* player);
