/*
 * Text helpers for error messages and fixed-size C buffers, each working on its arguments alone
 * with no shared state.
 */
#include "base/text.h"

#include <algorithm>
#include <cstring>

std::string elideMiddle(const std::string& text, std::size_t maxLength) {
    if (text.size() <= maxLength)
        return text;
    if (maxLength <= 3)
        return "...";
    // An odd remainder goes to the tail: maxLength 10 leaves 7 characters, so head is 3 and tail
    // is 4.
    const std::size_t head = (maxLength - 3) / 2;
    const std::size_t tail = maxLength - head - 3;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

std::string printableName(std::string_view name) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string printable;
    printable.reserve(name.size());
    for (const char c : name) {
        // A plain char may be signed, and a negative value shifted right would index outside
        // hexDigits. Byte 0xE9 gives digits 14 and 9, "\xE9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            printable += c;
            continue;
        }
        printable += "\\x";
        printable += hexDigits[byte >> 4];
        printable += hexDigits[byte & 0xF];
    }
    return printable;
}

void copyTruncated(const std::string& text, char* destination, std::size_t capacity) {
    if (destination == nullptr || capacity == 0)
        return;
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}
