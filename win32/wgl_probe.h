#pragma once
// Which WGL extensions the driver offers, asked of a device context, of the current context, or,
// before any context exists, of a hidden throw-away window with a temporary context.

#include "win32/wgl_extensions.h"

#include <windows.h>

// The process's table of the 43 WGL extensions, filled from the extension string of deviceContext
// when one is given (the WGL entry points are resolved first when they are not yet), else of the
// current context's device context, else of a hidden dummy window ("ky_wgl_dummy") with a
// temporary context, which is gone again when the call returns; the previous binding of context
// and device context is restored. No window is made while a context is current. A failure leaves
// the table as it was (all false at first). Every call returns the same table.
const WglExtensionTable& WglProbe(HDC deviceContext);
