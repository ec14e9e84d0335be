#include "effect/kym/file/kym_messages.h"

#include <cctype>
#include <vector>

namespace Kyed::Effect::Kym {

std::string formatMessage(const char* pattern, std::initializer_list<std::string> arguments) {
    const std::vector<const std::string*> values = [&] {
        std::vector<const std::string*> list;
        for (const std::string& argument : arguments)
            list.push_back(&argument);
        return list;
    }();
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
        if (q != digits && *q == '%' && number >= 1 && number <= values.size()) {
            text += *values[number - 1];
            p = q;
        } else {
            text += *p;
        }
    }
    return text;
}

void fail(const char* pattern, std::initializer_list<std::string> arguments) {
    throw std::runtime_error(formatMessage(pattern, arguments));
}

} // namespace Kyed::Effect::Kym
