#include "player/capture/frame_rate.h"

#include <cctype>
#include <numeric>

namespace Kyed {

namespace {

// Decimal digits from text[at] on, at most maxDigits of them, into value; at advances past them.
// False when there is none or too many.
bool readDigits(const std::string& text, std::size_t& at, std::size_t maxDigits,
                std::uint64_t& value, std::size_t& count) {
    value = 0;
    count = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        if (++count > maxDigits)
            return false;
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    return count > 0;
}

// numerator / denominator in lowest terms, when both terms and the rate are in range.
std::optional<FrameRate> reduced(std::uint64_t numerator, std::uint64_t denominator) {
    if (numerator == 0 || denominator == 0)
        return std::nullopt;
    const std::uint64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    if (numerator > maximumFrameRateTerm || denominator > maximumFrameRateTerm ||
        numerator > std::uint64_t{maximumFrameRate} * denominator)
        return std::nullopt;
    return FrameRate(static_cast<std::uint32_t>(numerator),
                     static_cast<std::uint32_t>(denominator));
}

// The NTSC rates: N * 1000 / 1001 frames a second, as their decimals are written.
struct NtscRate {
    FrameRate written; // the decimal, in lowest terms
    FrameRate exact;
};

constexpr NtscRate ntscRates[] = {
    {{2997, 125}, {24000, 1001}}, // 23.976
    {{2997, 100}, {30000, 1001}}, // 29.97
    {{5994, 125}, {48000, 1001}}, // 47.952
    {{2997, 50}, {60000, 1001}},  // 59.94
    {{2997, 25}, {120000, 1001}}, // 119.88
};

} // namespace

std::optional<FrameRate> parseFrameRate(const std::string& text) {
    // Twelve digits keep every product below 2^64 and reach well past the largest term.
    constexpr std::size_t maxDigits = 12;
    std::size_t at = 0;
    std::uint64_t whole = 0;
    std::size_t digits = 0;
    if (!readDigits(text, at, maxDigits, whole, digits))
        return std::nullopt;
    if (at == text.size())
        return reduced(whole, 1);
    if (text[at] == '/') {
        std::uint64_t denominator = 0;
        if (!readDigits(text, ++at, maxDigits, denominator, digits) || at != text.size())
            return std::nullopt;
        return reduced(whole, denominator);
    }
    if (text[at] != '.')
        return std::nullopt;
    std::uint64_t fraction = 0;
    constexpr std::size_t maxDecimals = 6;
    if (!readDigits(text, ++at, maxDecimals, fraction, digits) || at != text.size())
        return std::nullopt;
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < digits; ++i)
        scale *= 10;
    const std::optional<FrameRate> rate = reduced(whole * scale + fraction, scale);
    for (const NtscRate& ntsc : ntscRates) {
        if (rate == ntsc.written)
            return ntsc.exact;
    }
    return rate;
}

std::string frameRateText(FrameRate rate) {
    std::string text = std::to_string(rate.numerator);
    if (rate.denominator != 1)
        text += "/" + std::to_string(rate.denominator);
    return text;
}

} // namespace Kyed
