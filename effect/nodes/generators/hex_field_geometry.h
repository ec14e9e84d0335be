#pragma once
// The hex field's geometry: a grid of hexagonal columns, one per texel of its maps, and the one
// buffer of 32-bit floats that draws it. The buffer holds, in this order:
//   the column mesh      150 vertices of 7 floats (a shape point x, y, z, w and a unit normal),
//                        the ranges of the four column shapes;
//   the instance records 4 floats per column: its texel (u, v) in the maps and its centre (x, y);
//   the row quads        4 vertices of 3 floats (X, Y, U) per map row, for the map passes;
//   the frame ring       14 vertices of 5 floats (x, y and the normal (0, 0, 1)), a triangle strip
//                        round the large hexagon, written only in that layout.
// A shape point's x and y are already scaled by s = 1 / min(columns, rows); w = 1 marks a point
// that rises with the column's height. The field spans [0, 2 columns s] x [0, 2 rows s].
//
// The writers fill plain memory (a mapped buffer in the node), so they are free of GL. Counts are
// 64-bit: a row count of a large hexagon that is 0 or less holds no column.

#include <cstddef>
#include <cstdint>

namespace Kyed::Effect::HexField {

enum Layout : std::int32_t {
    Staggered = 0,    // even rows of C columns, odd rows of C - 1 shifted by one
    LargeHexagon = 1, // rows growing to C in the middle and shrinking again; the row count is odd
};

constexpr std::size_t vertexFloats = 7;
constexpr std::size_t meshVertices = 150;
constexpr std::size_t meshFloats = meshVertices * vertexFloats; // 1050
constexpr std::size_t instanceFloats = 4;
constexpr std::size_t rowQuadFloats = 12;
constexpr std::size_t frameVertices = 14;
constexpr std::size_t frameVertexFloats = 5;
constexpr std::size_t frameFloats = frameVertices * frameVertexFloats; // 70

struct Grid {
    std::int32_t columns = 5;
    std::int32_t rows = 5;

    bool operator==(const Grid& other) const {
        return columns == other.columns && rows == other.rows;
    }
    bool operator!=(const Grid& other) const { return !(*this == other); }
    // At least one column and one row: the maps have texels.
    bool drawable() const { return columns >= 1 && rows >= 1; }
};

// The grid of a colour image: half its width and half its height (integer division); in the
// large-hexagon layout an even row count is raised by one.
Grid gridForImage(std::int32_t width, std::int32_t height, std::int32_t layout);
// The grid with an even row count raised by one in the large-hexagon layout, as it is set up.
Grid laidOut(Grid grid, std::int32_t layout);

// The shape of the columns: a sets the height of the hexagon's upright sides, b the rise of the
// bevel and c its inset (a and c are clamped to [0, 1] and b taken as |b| by the writer).
struct Shape {
    float a = 0.65f;
    float b = 0.001f;
    float c = 0.6f;
};

// A column shape as a range of the mesh: its first float, its vertex count, and whether it is
// drawn with face culling off (the crossed quads).
struct ShapeRange {
    std::uint32_t firstFloat;
    std::int32_t vertexCount;
    bool twoSided;
};
// Shape 1 flat-topped, 2 crossed quads with a cap, 3 crossed quads alone; any other value shape
// 0, the bevelled column.
ShapeRange shapeRange(std::int32_t shape);

// The columns of one row (0 or less: none) and the columns it lacks against the full row (0 to
// columns). Any layout but the two draws no column.
std::int64_t rowColumns(std::int32_t layout, const Grid& grid, std::int32_t row);
std::int64_t missingColumns(std::int32_t layout, const Grid& grid, std::int32_t row);
// The sum over the rows of max(0, rowColumns).
std::uint64_t instanceCount(std::int32_t layout, const Grid& grid);

// Where the parts start, in floats, and the whole buffer's size.
std::uint64_t rowQuadsStart(std::uint64_t instances);
std::uint64_t frameStart(std::uint64_t instances, const Grid& grid);
std::uint64_t bufferFloats(std::uint64_t instances, const Grid& grid);

// 1 / min(columns, rows) of a drawable grid.
float unitScale(const Grid& grid);

// meshFloats floats.
void writeColumnMesh(float* out, const Shape& shape, float s);
// instanceCount records.
void writeInstances(float* out, std::int32_t layout, const Grid& grid);
// rowQuadFloats per row.
void writeRowQuads(float* out, std::int32_t layout, const Grid& grid);
// frameFloats floats of the ring of frame width |width| round the large hexagon's corner columns.
void writeFrameRing(float* out, const Grid& grid, float width);
// The whole buffer of bufferFloats floats (the frame ring only in the large-hexagon layout).
void writeGeometry(float* out, std::int32_t layout, const Grid& grid, const Shape& shape,
                   float frameWidth);

} // namespace Kyed::Effect::HexField
