#include "base/text.h"

std::string elideMiddle(const std::string& text, std::size_t maxLength) {
    if (text.size() <= maxLength)
        return text;
    if (maxLength <= 3)
        return "...";
    const std::size_t head = (maxLength - 3) / 2;
    const std::size_t tail = maxLength - head - 3;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}
