#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// text shortened to at most maxLength characters with "..." in the middle; when maxLength is 3 or
// less the result is "..." itself.
std::string elideMiddle(const std::string& text, std::size_t maxLength);

// A name read from a file, as an error text may quote it: printable ASCII stays as it is, every
// other byte (control bytes, DEL, bytes of 0x80 and above, NUL) becomes "\xNN" in upper-case hex.
// A damaged file then cannot put terminal control sequences or invalid UTF-8 into a message box or
// onto the terminal.
std::string printableName(std::string_view name);

// Copies text into the C buffer destination of capacity bytes, cut to capacity - 1 bytes and ended
// by a zero byte. Nothing for a null destination or capacity 0.
void copyTruncated(const std::string& text, char* destination, std::size_t capacity);
