#pragma once
// What remains of a stream, as one string.

#include <istream>
#include <iterator>
#include <string>

inline std::string readAll(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
