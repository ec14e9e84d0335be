#pragma once
// Small reading steps of the .kym readers: one value or a fixed group of values, each followed by
// the stream check, so that a truncated or misaligned file fails at the first group it cannot
// read whole.

#include "base/demo_reader.h"
#include "effect/kym/file/kym_messages.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace Kyed::Effect::Kym {

inline std::string readWord(DemoReader& reader) {
    std::string word;
    reader.readString(word);
    reader.check();
    return word;
}

template <class T> T readScalar(DemoReader& reader) {
    T value{};
    reader.read(value);
    reader.check();
    return value;
}

template <std::size_t N> std::array<float, N> readFloats(DemoReader& reader) {
    std::array<float, N> values{};
    for (float& value : values)
        reader.read(value);
    reader.check();
    return values;
}

inline bool allFinite(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// N floats that must all be finite; otherwise the load ends naming the keyword.
template <std::size_t N>
std::array<float, N> readFiniteFloats(DemoReader& reader, const char* function,
                                      const char* keyword) {
    const std::array<float, N> values = readFloats<N>(reader);
    if (!allFinite(values.data(), N))
        fail(Message::notFinite, {function, keyword});
    return values;
}

} // namespace Kyed::Effect::Kym
