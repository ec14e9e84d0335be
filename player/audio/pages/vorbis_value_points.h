#pragma once
// The binary points the integer Vorbis decoder gives a codebook's values, computed with its own
// fixed-point arithmetic. The decoder unpacks each value of a book with a lookup (its minimum plus
// a lookup value times its delta, added to the previous dimension's value in a sequence book) as a
// 32-bit mantissa and a binary point (the exponent of the mantissa's lowest bit), shifts every
// value right to the book's binary point (the largest of its values' points and its minimum's),
// and, decoding, shifts them again from the book's point to the one its caller works at. A shift by
// 32 bits or more is undefined (the machine takes the count modulo 32: wrong samples), so the setup
// check refuses a book whose values would need one.

#include <cstdint>
#include <vector>

namespace Kyed {

// The values of a codebook with a lookup, as its setup header gives them.
struct VorbisBookLookup {
    int type = 0; // 1: a lattice of the lookup values over the dimensions; 2: one for each value
    std::uint32_t dimensions = 0;
    std::uint32_t minimum = 0; // the minimum value and delta, as Vorbis 32-bit floats
    std::uint32_t delta = 0;
    bool sequence = false;
    std::vector<std::uint32_t> lookupValues;
};

struct VorbisValuePoints {
    int binaryPoint = 0; // the book's
    // The largest shift of one of its values to the book's binary point.
    int largestShift = 0;
};

// The points of the values of the used entries (the entries with a code, in increasing order).
VorbisValuePoints vorbisValuePoints(const VorbisBookLookup& lookup,
                                    const std::vector<std::uint32_t>& usedEntries);

} // namespace Kyed
