#pragma once
// A virtual display's screen read through an X connection of the test's own (Xlib's XGetImage), in
// a few milliseconds where a run of ImageMagick's import takes a tenth of a second or more: for a
// test that checks rows on many screenshots. Xlib's headers stay in its own source (compiled
// outside the test batches), whose macros (None, Status, Bool...) would clash with the code's names.

#include "tests/player/linux/program/program_test_support.h"

struct _XDisplay;

namespace FrontEndTest {

class ScreenReader {
public:
    explicit ScreenReader(const VirtualDisplay& display);
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // The whole screen now; read by import when the display could not be opened here.
    Screenshot take() const;

private:
    const VirtualDisplay& display_;
    _XDisplay* connection_;
};

} // namespace FrontEndTest
