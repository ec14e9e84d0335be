/*
 * Converts between millisecond counts and colon-separated text. Formatting splits the count by
 * successive remainders; reading cuts the text at colons, parses each field and weights the fields
 * from the right. Bad text ends in the one exception thrown by unreadable.
 */
#include "base/time_text.h"

#include <stdexcept>
#include <vector>

#include <boost/format.hpp>

std::string formatTimestamp(std::uint64_t ms) {
    const std::uint64_t hours = ms / 3600000;
    const std::uint64_t withinHour = ms % 3600000;
    const std::uint64_t minutes = withinHour / 60000;
    const std::uint64_t withinMinute = withinHour % 60000;
    const std::uint64_t seconds = withinMinute / 1000;
    // Milliseconds below a hundredth are cut, not rounded: 5259 within the minute gives 5 seconds
    // and 25 hundredths.
    const std::uint64_t hundredths = withinMinute % 1000 / 10;

    std::string text;
    if (hours > 0)
        text = (boost::format("%1%:%2$02d:") % hours % minutes).str();
    else
        text = (boost::format("%1%:") % minutes).str();
    text += (boost::format("%02d") % seconds).str();
    if (hundredths != 0) {
        text += (boost::format(".%02d") % hundredths).str();
        // Only a trailing zero goes: 50 becomes ".5", while 5 stays ".05".
        if (text.back() == '0')
            text.pop_back();
    }
    return text;
}

namespace {

[[noreturn]] void unreadable() {
    throw std::runtime_error("timestampToMs");
}

// A whole decimal number with an optional sign; "-" negates modulo 2^64.
std::uint64_t parseField(const std::string& field) {
    std::size_t i = 0;
    bool negate = false;
    if (field[0] == '+' || field[0] == '-') {
        negate = field[0] == '-';
        i = 1;
    }
    if (i == field.size())
        unreadable();
    std::uint64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            unreadable();
        const unsigned digit = unsigned(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently.
        if (value > (UINT64_MAX - digit) / 10)
            unreadable();
        value = value * 10 + digit;
    }
    return negate ? std::uint64_t(0) - value : value;
}

} // namespace

std::uint64_t timestampToMs(const std::string& text) {
    if (text.empty())
        unreadable();
    std::vector<std::uint64_t> fields;
    std::size_t start = 0;
    while (start <= text.size() && fields.size() < 3) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            fields.push_back(parseField(text.substr(start, end - start)));
        // When no colon is left, this passes text.size() and ends the loop.
        start = end + 1;
    }
    static const std::uint64_t scale[] = {1000, 60000, 3600000};
    std::uint64_t ms = 0;
    // The last field is seconds whatever the count: "1:02:03" gives 3000 + 120000 + 3600000 =
    // 3723000. The sum is modulo 2^64, so a negated field subtracts: "1:-30" gives 30000.
    for (std::size_t i = 0; i < fields.size(); ++i)
        ms += fields[fields.size() - 1 - i] * scale[i];
    return ms;
}
