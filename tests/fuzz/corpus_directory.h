#pragma once
// The corpus directory that a fuzz target is run with: the first argument that names a directory,
// where targets write seeds of their own before the search starts.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace FuzzSupport {

// The first of the arguments after the program's name that is not an option and names a
// directory; nothing when there is none.
inline std::optional<std::string> corpusDirectory(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        std::error_code error;
        if (argument[0] != '-' && std::filesystem::is_directory(argument, error))
            return std::string(argument);
    }
    return std::nullopt;
}

} // namespace FuzzSupport
