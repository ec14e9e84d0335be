#pragma once
// Shows an error text to the user.

#include <string>

// An error message box titled "Error" when there is a display to show it on; otherwise, or when the
// box cannot be shown, the text on standard error followed by a line feed.
void reportError(const std::string& text);
