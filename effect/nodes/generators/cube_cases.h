#pragma once
// The marching-cubes cases of a metaball grid cell, for the 256 cube indices (bit c set when corner
// c of cube_numbering.h is inside): which edges the surface crosses, and the triangles through
// those crossings. Generated at compile time from the corner and edge numbering.
//
// A case is built face by face. An edge is crossed when its corners differ. Each face pairs its
// crossings into segments; a face with its two inside corners on a diagonal always separates
// them, decided by that face's signs alone, so the two cells sharing the face agree. The segments
// chain into closed loops, each cut into triangles whose diagonals never lie in a cube face, and
// every triangle is counter-clockwise seen from the outside, so its winding points from inside to
// outside.

#include <cstdint>

namespace Kyed::Effect::MetaBalls {

// The triangles of one case: length (0, 3, ..., 15) edge numbers, every three a triangle.
struct CubeRow {
    std::uint8_t length = 0;
    std::uint8_t edges[15] = {};
};

struct CubeCases {
    // Bit e set when the surface crosses edge e.
    std::uint16_t edgeMasks[256] = {};
    CubeRow rows[256] = {};
    // False when some case could not be built (the generator's own check).
    bool complete = true;
};

extern const CubeCases cubeCases;

} // namespace Kyed::Effect::MetaBalls
