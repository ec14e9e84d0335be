/*
 * Turns a failed archive opening into a phrase for the user. The path itself is looked at first,
 * since a missing file, a folder or a device explains the failure better than the reader's text
 * does. Only for a regular file does the thrown text decide, translated where it is a known one.
 */
#include "player/front_end/archive_fault.h"

#include "base/archive_format/archive_layout.h"
#include "base/text.h"

#include <filesystem>
#include <system_error>

namespace {

// The reader's text for a file that holds no whole archive, as the user is told it.
std::string damage(const std::string& thrownText) {
    if (thrownText == "kyar: not an archive")
        return "its header is not a KYAR archive's";
    if (thrownText == "kyar: premature EOF")
        return "its directory is cut short";
    if (thrownText == "kyar: absurdly long filename")
        return "a name in its directory is longer than " + std::to_string(Kyar::maxNameLength) +
               " bytes";
    // Unknown texts still reach the user, passed through printableName first.
    return printableName(thrownText);
}

} // namespace

std::string archiveOpenFault(const char* path, const std::string& thrownText) {
    namespace fs = std::filesystem;
    // With an error code the file system calls report failure instead of throwing, so this
    // function can run while another failure is being told.
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    switch (type) {
    case fs::file_type::not_found:
        return "";
    case fs::file_type::directory:
        return "it is a folder, not an archive";
    case fs::file_type::regular:
        break;
    case fs::file_type::none: // the file system could not tell
        return "it cannot be read";
    default:
        return "it is not a regular file";
    }
    if (thrownText == "kyar: failed to open file")
        return "it cannot be read";
    // When the size cannot be read, the reader's text decides instead.
    if (fs::file_size(path, error) == 0 && !error)
        return "damaged archive: it is empty";
    return "damaged archive: " + damage(thrownText);
}
