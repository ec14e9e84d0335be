#pragma once
// Test support of the capture library's tests: errors as texts, and programs made for a test.

#include "tests/support/scratch_directory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace CaptureTest {

// The message of the std::runtime_error that call throws; empty when it throws none.
template <class Call> std::string errorOf(Call call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// Writes the shell script text as the executable file name in dir; false when it cannot be made
// executable.
inline bool writeProgram(const ScratchDirectory& dir, const std::string& name,
                         const std::string& text) {
    dir.write(name, text);
    return std::system(("chmod +x '" + dir.file(name) + "'").c_str()) == 0;
}

} // namespace CaptureTest
