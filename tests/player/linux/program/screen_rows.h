#pragma once
// Expectations on screenshots, one row each: at a project time, a box of the screen shows a
// colour, lacks it, is framed by a line of it, differs from another box, is brighter than another
// box, or is made of square blocks of one colour each. Rows are made with shows, lacks, framed,
// differs, brighter and blocks, so that a table of them reads one expectation per line.

#include "tests/player/linux/program/screen_reader.h"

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
    Shows,    // every pixel of the box is near the colour
    Lacks,    // no pixel of the box is near the colour
    Framed,   // a line of the colour runs along each side of the box (within two pixels)
    Differs,  // the mean colours of the box and of the other box are far apart
    Brighter, // the box's mean colour is above the other box's in every channel, far in one
    Blocks,   // every block of the box's grid is of one colour, and neighbouring blocks differ
};

// How far a pixel may be from a colour, per channel, and still be near it.
constexpr int rowTolerance = 8;
// How far apart, in the channel that differs most, the mean colours of Differs and Brighter are
// at least.
constexpr int differsBy = 32;

struct Row {
    std::uint64_t ms;
    const char* what;
    Check check;
    Box box;
    Colour colour; // Shows, Lacks, Framed
    Box other;     // Differs, Brighter
    int side = 0;  // Blocks: the blocks' side, the grid starting at the box's top left pixel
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
inline Row brighter(std::uint64_t ms, const char* what, Box box, Box other) {
    return {ms, what, Check::Brighter, box, {}, other};
}

inline Row blocks(std::uint64_t ms, const char* what, Box box, int side) {
    Row row{ms, what, Check::Blocks, box, {}, {}};
    row.side = side;
    return row;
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

// What breaks the grid of blocks of the given side over box: a pixel far from the first pixel of
// its block, or no block far from its right neighbour, or none far from the one below it. Empty
// when the box is made of such blocks.
inline std::string blockMismatch(const Screenshot& shot, const Box& box, int side) {
    std::ostringstream seen;
    bool across = false, down = false;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const int left = x - (x - box.x) % side;
            const int top = y - (y - box.y) % side;
            const Colour first = shot.pixel(left, top);
            const Colour here = shot.pixel(x, y);
            if (!near(here, first, rowTolerance)) {
                seen << "pixel (" << x << ", " << y << ") is " << here << ", its block's first ("
                     << left << ", " << top << ") " << first;
                return seen.str();
            }
            if (x == left && y == top) {
                across = across || (x + side < box.x + box.width &&
                                    !near(shot.pixel(x + side, y), here, rowTolerance));
                down = down || (y + side < box.y + box.height &&
                                !near(shot.pixel(x, y + side), here, rowTolerance));
            }
        }
    }
    if (!across || !down)
        seen << "no block differs from its neighbour " << (across ? "below" : "on the right");
    return seen.str();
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
    case Check::Brighter: {
        const Colour a = meanColour(shot, row.box);
        const Colour b = meanColour(shot, row.other);
        const bool above = a.red >= b.red && a.green >= b.green && a.blue >= b.blue;
        const int by = std::max({a.red - b.red, a.green - b.green, a.blue - b.blue});
        if (!above || by < differsBy)
            seen << "mean colour " << a << " of " << row.box << " is not brighter than " << b
                 << " of " << row.other << " by " << differsBy;
        break;
    }
    case Check::Blocks:
        seen << blockMismatch(shot, row.box, row.side);
        break;
    }
    return seen.str();
}

} // namespace FrontEndTest
