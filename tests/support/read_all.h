#pragma once
// What remains of a stream, as one string (taken from its buffer in blocks, not char by char: the
// tests read files of megabytes).

#include <istream>
#include <sstream>
#include <string>

inline std::string readAll(std::istream& stream) {
    std::ostringstream all;
    if (stream.rdbuf() != nullptr && stream.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
        all << stream.rdbuf();
    }
    return all.str();
}
