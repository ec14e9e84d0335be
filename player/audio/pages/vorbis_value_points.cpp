#include "player/audio/pages/vorbis_value_points.h"

#include "player/audio/pages/vorbis_bit_reader.h"

#include <algorithm>
#include <climits>

namespace Kyed {

namespace {

// The decoder's 32-bit arithmetic wraps on the machines it runs on: each result is taken modulo
// 2^32 as it does.
std::int32_t wrapped(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

struct FixedValue {
    std::int32_t mantissa = 0;
    int point = 0;
};

// A Vorbis float (a sign, a 10-bit exponent biased by 788 and a 21-bit mantissa) as a mantissa
// moved up to bit 30; zero has the point -9999.
FixedValue unpackFloat(std::uint32_t value) {
    std::int64_t mantissa = value & 0x1fffff;
    int point = static_cast<int>((value & 0x7fe00000) >> 21) - (20 + 768);
    if (mantissa == 0) {
        return {0, -9999};
    }
    while ((mantissa & 0x40000000) == 0) {
        mantissa <<= 1;
        --point;
    }
    return {static_cast<std::int32_t>((value & 0x80000000) != 0 ? -mantissa : mantissa), point};
}

// a times b: the high word of the product, its point the sum of theirs and 32. A zero factor gives
// zero and leaves point as it was.
std::int32_t multiply(FixedValue a, FixedValue b, int& point) {
    if (a.mantissa == 0 || b.mantissa == 0) {
        return 0;
    }
    point = a.point + b.point + 32;
    return static_cast<std::int32_t>((std::int64_t(a.mantissa) * b.mantissa) >> 32);
}

// a times a lookup value, which is first moved up to bit 30.
std::int32_t multiplyByLookupValue(FixedValue a, std::uint32_t lookupValue, int& point) {
    const int exponent = static_cast<int>(vorbisBitCount(lookupValue)) - 31;
    const auto mantissa = static_cast<std::int32_t>(lookupValue << -exponent);
    return multiply(a, {mantissa, exponent}, point);
}

// a plus b: the one of lower point rounded to the other's, both halved; the sum moved up a bit
// when its two top bits are equal.
std::int32_t add(FixedValue a, FixedValue b, int& point) {
    if (a.mantissa == 0) {
        point = b.point;
        return b.mantissa;
    }
    if (b.mantissa == 0) {
        point = a.point;
        return a.mantissa;
    }
    FixedValue& higher = a.point > b.point ? a : b;
    FixedValue& lower = a.point > b.point ? b : a;
    const int shift = higher.point - lower.point + 1;
    point = higher.point + 1;
    higher.mantissa >>= 1;
    lower.mantissa =
        shift < 32
            ? wrapped(std::int64_t(lower.mantissa) + (std::int64_t(1) << (shift - 1))) >> shift
            : 0;
    std::int32_t sum = wrapped(std::int64_t(a.mantissa) + b.mantissa);
    const std::uint32_t top = static_cast<std::uint32_t>(sum) & 0xc0000000;
    if (top == 0xc0000000 || top == 0) {
        sum = wrapped(std::int64_t(static_cast<std::uint32_t>(sum)) << 1);
        --point;
    }
    return sum;
}

} // namespace

VorbisValuePoints vorbisValuePoints(const VorbisBookLookup& lookup,
                                    const std::vector<std::uint32_t>& usedEntries) {
    const FixedValue minimum = unpackFloat(lookup.minimum);
    const FixedValue delta = unpackFloat(lookup.delta);
    const std::uint64_t latticeValues = lookup.lookupValues.size();
    int highest = minimum.point;
    int lowest = INT_MAX;
    for (const std::uint32_t entry : usedEntries) {
        FixedValue last;
        std::uint64_t latticeStep = 1;
        for (std::uint32_t d = 0; d < lookup.dimensions; ++d) {
            const std::uint64_t index = lookup.type == 1
                                            ? entry / latticeStep % latticeValues
                                            : std::uint64_t(entry) * lookup.dimensions + d;
            latticeStep *= latticeValues;
            FixedValue value;
            value.mantissa = multiplyByLookupValue(delta, lookup.lookupValues[index], value.point);
            value.mantissa = add(minimum, value, value.point);
            value.mantissa = add(last, value, value.point);
            if (lookup.sequence) {
                last = value;
            }
            highest = std::max(highest, value.point);
            lowest = std::min(lowest, value.point);
        }
    }
    return {highest, std::max(highest - lowest, 0)};
}

} // namespace Kyed
