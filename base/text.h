#pragma once

#include <cstddef>
#include <string>

// text shortened to at most maxLength characters with "..." in the middle; when maxLength is 3 or
// less the result is "..." itself.
std::string elideMiddle(const std::string& text, std::size_t maxLength);

// Copies text into the C buffer destination of capacity bytes, cut to capacity - 1 bytes and ended
// by a zero byte. Nothing for a null destination or capacity 0.
void copyTruncated(const std::string& text, char* destination, std::size_t capacity);
