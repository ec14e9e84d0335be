/*
 * Creates a uniquely named file in the temporary folder and takes its name away at once, so the
 * descriptor handed back is the only way to reach it.
 */
#include "player/capture/anonymous_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Kyed {

int makeAnonymousFile(const std::string& purpose) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    pattern += "/ky-capture-XXXXXX";
    // mkostemp writes the name it chose over the X's, so it needs a writable copy ending in a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file for " + purpose + " in " +
                                 pattern.substr(0, pattern.rfind('/')) + ": " +
                                 std::strerror(errno));
    ::unlink(name.data());
    return fd;
}

} // namespace Kyed
