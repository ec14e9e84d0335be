/*
 * Packs the options and lights into one fixed-length text and recognises such text. programKey
 * sends the fields in a fixed order through a KeyWriter, which checks no bounds, so the digits
 * written must add up to programKeyLength.
 */
#include "effect/shader/program_key.h"

#include <cstdint>

namespace Kyed::Effect::ShaderBank {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

class KeyWriter {
public:
    explicit KeyWriter(char* out) : out_(out) {}

    void byte(std::uint32_t value) {
        *out_++ = hexDigits[(value >> 4) & 0xf];
        *out_++ = hexDigits[value & 0xf];
    }
    // Least significant byte first.
    void word(std::uint32_t value) {
        // byte keeps only the low eight bits, so no masking is needed here: 0x102 becomes
        // "02010000".
        for (int shift = 0; shift < 32; shift += 8)
            byte(value >> shift);
    }
    void end() { *out_ = '\0'; }

private:
    char* out_;
};

bool isKeyDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

ProgramKey programKey(const Options& options, const LightSetup& lights) {
    ProgramKey key;
    KeyWriter writer(key.text);
    writer.word(static_cast<std::uint32_t>(options.model));
    writer.word(options.flags);
    writer.byte(options.lightMapMask);
    writer.byte(options.bones);
    for (const LightDesc& light : lights.lights) {
        writer.word(static_cast<std::uint32_t>(light.type));
        writer.byte(light.flags);
        writer.byte(light.depthBlur);
    }
    writer.end();
    return key;
}

bool startsWithProgramKey(const char* text) {
    // A NUL is no key digit, so a shorter text stops the loop at its own end.
    for (std::size_t i = 0; i < programKeyLength; ++i) {
        if (!isKeyDigit(text[i]))
            return false;
    }
    return true;
}

} // namespace Kyed::Effect::ShaderBank
