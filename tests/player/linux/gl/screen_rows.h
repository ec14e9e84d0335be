#pragma once
// Expectations on screenshots, one row each: at a project time, a box of the screen shows a
// colour, lacks it, is framed by a line of it, or differs from another box. Rows are made with
// shows, lacks, framed and differs, so that a table of them reads one expectation per line.

#include "tests/player/linux/program_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace FrontEndTest {

// A box of screen pixels: left column, top row, width and height.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class Check {
    Shows,   // every pixel of the box is near the colour
    Lacks,   // no pixel of the box is near the colour
    Framed,  // a line of the colour runs along each side of the box (within two pixels)
    Differs, // the mean colours of the box and of the other box are far apart
};

// How far a pixel may be from a colour, per channel, and still be near it.
constexpr int rowTolerance = 8;
// How far apart, in the channel that differs most, the mean colours of Differs are at least.
constexpr int differsBy = 32;

struct Row {
    std::uint64_t ms;
    const char* what;
    Check check;
    Box box;
    Colour colour; // Shows, Lacks, Framed
    Box other;     // Differs
};

inline Row shows(std::uint64_t ms, const char* what, Box box, Colour colour) {
    return {ms, what, Check::Shows, box, colour, {}};
}
inline Row lacks(std::uint64_t ms, const char* what, Box box, Colour colour) {
    return {ms, what, Check::Lacks, box, colour, {}};
}
inline Row framed(std::uint64_t ms, const char* what, Box box, Colour colour) {
    return {ms, what, Check::Framed, box, colour, {}};
}
inline Row differs(std::uint64_t ms, const char* what, Box box, Box other) {
    return {ms, what, Check::Differs, box, {}, other};
}

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.width << "x" << box.height << " at (" << box.x << ", " << box.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.ms << " ms, " << row.what;
}

namespace Detail {

// The first pixel of box near colour (wanted) or not near it (!wanted); x -1 when there is none.
struct Found {
    int x = -1, y = -1;
    Colour colour;
};

inline Found findPixel(const Screenshot& shot, const Box& box, const Colour& colour, bool wanted) {
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const Colour seen = shot.pixel(x, y);
            if (near(seen, colour, rowTolerance) == wanted)
                return {x, y, seen};
        }
    }
    return {};
}

inline Colour meanColour(const Screenshot& shot, const Box& box) {
    long sums[3] = {0, 0, 0};
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const Colour seen = shot.pixel(x, y);
            sums[0] += seen.red;
            sums[1] += seen.green;
            sums[2] += seen.blue;
        }
    }
    const long count = std::max(1L, static_cast<long>(box.width) * box.height);
    return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count),
            static_cast<int>(sums[2] / count)};
}

// The bands, two pixels either side of each edge of box, that Framed looks for its line in.
inline std::vector<std::pair<const char*, Box>> frameBands(const Box& box) {
    const int right = box.x + box.width - 1;
    const int bottom = box.y + box.height - 1;
    return {{"top", {box.x, box.y - 2, box.width, 5}},
            {"bottom", {box.x, bottom - 2, box.width, 5}},
            {"left", {box.x - 2, box.y, 5, box.height}},
            {"right", {right - 2, box.y, 5, box.height}}};
}

} // namespace Detail

// Empty when row holds on the screenshot, else what was seen instead.
inline std::string mismatch(const Row& row, const Screenshot& shot) {
    using namespace Detail;
    if (!shot.read())
        return "the screen could not be read";
    std::ostringstream seen;
    switch (row.check) {
    case Check::Shows:
    case Check::Lacks: {
        const bool shows = row.check == Check::Shows;
        const Found found = findPixel(shot, row.box, row.colour, !shows);
        if (found.x >= 0)
            seen << "pixel (" << found.x << ", " << found.y << ") is " << found.colour
                 << (shows ? ", not near " : ", near ") << row.colour;
        break;
    }
    case Check::Framed:
        for (const auto& [side, band] : frameBands(row.box)) {
            if (findPixel(shot, band, row.colour, true).x < 0)
                seen << "no " << side << " line of " << row.colour << " along " << row.box << "; ";
        }
        break;
    case Check::Differs: {
        const Colour a = meanColour(shot, row.box);
        const Colour b = meanColour(shot, row.other);
        const int apart = std::max(
            {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
        if (apart < differsBy)
            seen << "mean colours " << a << " of " << row.box << " and " << b << " of " << row.other
                 << " are only " << apart << " apart";
        break;
    }
    }
    return seen.str();
}

} // namespace FrontEndTest
