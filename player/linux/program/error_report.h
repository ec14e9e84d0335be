#pragma once
// Shows an error text to the user.

#include <string>

// Writes the text on standard error followed by a line feed (a script or a render job sees why the
// program ended), then, when there is a display to show it on, shows it in an error message box
// titled "Error" until the user closes it. A signal that asks the program to end (SIGINT, SIGTERM,
// SIGHUP; see quit_signals.h) ends the wait for the box and takes the box away: false then, and the
// program ends with status 1.
bool reportError(const std::string& text);
