/*
 * Turns the result code of a display mode change into the text shown to the user, or into nothing
 * on success. One switch picks the reason, and the shared last line puts the function name in
 * front of it.
 */
#include "win32/display_change.h"

#include "win32/windows_constants.h"

std::optional<std::string> displayChangeFailure(long result) {
    const char* reason = nullptr;
    switch (result) {
    case DisplayChange::successful:
        return std::nullopt;
    case DisplayChange::restart:
        reason = "The computer must be restarted for the graphics mode to work.";
        break;
    case DisplayChange::failed:
        reason = "The display driver failed to set the specified graphics mode.";
        break;
    case DisplayChange::badMode:
        reason = "The graphics mode is not supported.";
        break;
    case DisplayChange::notUpdated:
        reason = "Unable to write settings to the registry.";
        break;
    case DisplayChange::badFlags:
        reason = "Invalid flags";
        break;
    case DisplayChange::badParam:
        reason = "Invalid parameter";
        break;
    case DisplayChange::badDualView:
        reason = "The settings change was unsuccessful because the system is DualView capable.";
        break;
    // Returns at once instead of breaking: reason is still null here, and appending a null pointer
    // to a std::string is undefined.
    default:
        return std::string("Invalid video mode");
    }
    return std::string("ChangeDisplaySettings: ") + reason;
}
