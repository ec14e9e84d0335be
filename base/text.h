#pragma once

#include <cstddef>
#include <string>

// text shortened to at most maxLength characters with "..." in the middle; when maxLength is 3 or
// less the result is "..." itself.
std::string elideMiddle(const std::string& text, std::size_t maxLength);
