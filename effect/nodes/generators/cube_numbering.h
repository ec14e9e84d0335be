#pragma once
// The numbering of a metaball grid cell's corners and edges, and what follows from it: the axis of
// each edge, the three edges a cell owns, and which cell owns the vertex on any edge of a cube.
//
// A cube's lowest corner is the grid point of its cell. Corner c sits at cornerOffsets[c]; bit c
// of a cube index says whether corner c is inside the surface. Edge e joins the two corners of
// edgeCorners[e]. Every vertex lies on an edge and is made once, by the cell whose corner 6 ends
// that edge from above: each cell owns its edges 5 (along x), 6 (along y) and 10 (along z), which
// all meet at corner 6, and writes their vertices in that order.

#include <cstdint>

namespace Kyed::Effect::MetaBalls {

struct CornerOffset {
    std::int8_t x;
    std::int8_t y;
    std::int8_t z;

    constexpr int along(int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

inline constexpr CornerOffset cornerOffsets[8] = {
    {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1},
};

inline constexpr std::uint8_t edgeCorners[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// The axis (0 x, 1 y, 2 z) along which edge e runs: the one its two corners differ in.
constexpr int edgeAxis(int e) {
    const CornerOffset a = cornerOffsets[edgeCorners[e][0]];
    const CornerOffset b = cornerOffsets[edgeCorners[e][1]];
    return a.x != b.x ? 0 : a.y != b.y ? 1 : 2;
}

// The edges a cell owns, by axis; the cell writes their vertices in this order.
inline constexpr int ownedEdges[3] = {5, 6, 10};

// The corner of edge e that lies lower along its axis.
constexpr CornerOffset edgeLowCorner(int e) {
    const CornerOffset a = cornerOffsets[edgeCorners[e][0]];
    const CornerOffset b = cornerOffsets[edgeCorners[e][1]];
    return a.along(edgeAxis(e)) < b.along(edgeAxis(e)) ? a : b;
}

// Where the cell owning the vertex on edge e lies relative to the cube's cell: the edge's low
// corner less the low corner of the owned edge of the same axis. Every component is 0 or -1.
constexpr CornerOffset ownerOffset(int e) {
    const CornerOffset low = edgeLowCorner(e);
    const CornerOffset owned = edgeLowCorner(ownedEdges[edgeAxis(e)]);
    return {std::int8_t(low.x - owned.x), std::int8_t(low.y - owned.y),
            std::int8_t(low.z - owned.z)};
}

} // namespace Kyed::Effect::MetaBalls
