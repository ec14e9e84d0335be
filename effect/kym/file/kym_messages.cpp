/*
 * Builds the text of a reading error and throws it: fail escapes the arguments, then formatMessage
 * fills them into the pattern in one pass, so a '%' inside an inserted value is not expanded
 * again.
 */
#include "effect/kym/file/kym_messages.h"

#include "base/text.h"

#include <cctype>

namespace Kyed::Effect::Kym {

std::string formatMessage(const char* pattern, const std::vector<std::string>& values) {
    std::string text;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            ++p;
            continue;
        }
        const char* digits = p + 1;
        std::size_t number = 0;
        const char* q = digits;
        while (std::isdigit(static_cast<unsigned char>(*q)))
            number = number * 10 + static_cast<std::size_t>(*q++ - '0');
        // Numbers count from 1: with two values "%2%" gives values[1], while "%3%" stays, its
        // first '%' copied here and the rest by later passes.
        if (q != digits && *q == '%' && number >= 1 && number <= values.size()) {
            text += values[number - 1];
            p = q;
        } else {
            text += *p;
        }
    }
    return text;
}

void fail(const char* pattern, std::initializer_list<std::string> arguments) {
    std::vector<std::string> printable;
    printable.reserve(arguments.size());
    for (const std::string& argument : arguments)
        printable.push_back(printableName(argument));
    throw std::runtime_error(formatMessage(pattern, printable));
}

} // namespace Kyed::Effect::Kym
