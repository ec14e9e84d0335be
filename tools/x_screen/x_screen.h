#pragma once
// The screen of an X display read through Xlib (XGetImage of the root window): a read takes a few
// milliseconds, where a program such as ImageMagick's import takes a tenth of a second to start.
// Xlib's headers stay in the source, whose macros (None, Status, Bool...) would clash with the
// names of the code that includes this.

#include <vector>

struct _XDisplay;

namespace XScreen {

// The 8-bit RGB pixels of width x height from (x, y) of the connection's root window, rows top
// first; empty when the screen cannot be read. The area must lie on the screen: one off it is an
// X error, which ends the process.
std::vector<unsigned char> readRgb(_XDisplay* connection, int x, int y, int width, int height);

} // namespace XScreen
