/*
 * Computes the vertex data for a field of hexagonal columns and where its parts lie in one float
 * buffer. The functions keep no state and share one row rule: instanceCount sums rowColumns,
 * writeInstances loops over it, and missingColumns gives writeRowQuads the matching shortfall, so
 * a change to the rule must reach all of them. writeGeometry counts the instances before writing,
 * because the row quads and the ring start after the records. The caller provides room for
 * bufferFloats floats and a drawable grid, since the writers divide by its columns and rows.
 */
#include "effect/nodes/generators/hex_field_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace Kyed::Effect::HexField {

namespace {

struct Point {
    float x, y, z, w;
};

// The 26 shape points before scaling: base ring, top ring, bevel top, crossed quads.
std::array<Point, 26> shapePoints(const Shape& shape) {
    const float a = std::clamp(shape.a, 0.0f, 1.0f);
    const float b = std::fabs(shape.b);
    const float c = std::clamp(shape.c, 0.0f, 1.0f);
    // Counter-clockwise seen from +z. The tips at 2 - a make rows two units apart interlock for
    // any a: a tip reaches 2 - a above its centre, exactly where the next row, shifted by one, has
    // its side corners at 2 - a.
    const float ring[6][2] = {{0, a - 2}, {1, -a}, {1, a}, {0, 2 - a}, {-1, a}, {-1, -a}};
    std::array<Point, 26> points{};
    for (int k = 0; k < 6; ++k) {
        points[std::size_t(k)] = {ring[k][0], ring[k][1], 0, 0};
        points[std::size_t(6 + k)] = {ring[k][0], ring[k][1], 0, 1};
        points[std::size_t(12 + k)] = {ring[k][0] * c, ring[k][1] * c, b, 1};
    }
    const Point quads[8] = {{-1, 0, 0, 0}, {1, 0, 0, 0},  {1, 0, 0, 1},  {-1, 0, 0, 1},
                            {0, -1, 0, 0}, {0, 1, 0, 0},  {0, 1, 0, 1},  {0, -1, 0, 1}};
    std::copy(std::begin(quads), std::end(quads), points.begin() + 18);
    return points;
}

// The 50 triangles as shape point indices.
std::array<std::array<int, 3>, 50> triangles() {
    std::array<std::array<int, 3>, 50> list{};
    std::size_t t = 0;
    // Run twice because a shape is drawn as one contiguous range, so the bevelled and the
    // flat-topped column each need their own copy of the 12 side triangles.
    auto sides = [&] {
        for (int k = 0; k < 6; ++k) {
            const int next = (k + 1) % 6;
            list[t++] = {k, next, 6 + next};
            list[t++] = {k, 6 + next, 6 + k};
        }
    };
    sides();
    for (int k = 0; k < 6; ++k) {
        const int next = (k + 1) % 6;
        list[t++] = {6 + k, 6 + next, 12 + next};
        list[t++] = {6 + k, 12 + next, 12 + k};
    }
    for (int k = 1; k <= 4; ++k)
        list[t++] = {12, 12 + k, 13 + k};
    sides();
    for (int k = 1; k <= 4; ++k)
        list[t++] = {6, 6 + k, 7 + k};
    // The order matters to shapeRange: the four triangles of the crossed quads come first, so
    // shape 3 draws 12 vertices and shape 2 continues into the two cap triangles for 18.
    list[t++] = {18, 19, 20};
    list[t++] = {18, 20, 21};
    list[t++] = {22, 23, 24};
    list[t++] = {22, 24, 25};
    list[t++] = {21, 25, 20};
    list[t++] = {21, 20, 24};
    return list;
}

// The unit normal of a triangle of points placed at (x, y, z + w); straight up for one of no
// area, which draws nothing.
std::array<float, 3> normalOf(const Point& p0, const Point& p1, const Point& p2) {
    // Adding w takes the column at height 1, so the normals hold for that height and not for
    // another.
    const float e1[3] = {p1.x - p0.x, p1.y - p0.y, (p1.z + p1.w) - (p0.z + p0.w)};
    const float e2[3] = {p2.x - p0.x, p2.y - p0.y, (p2.z + p2.w) - (p0.z + p0.w)};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negation so that a NaN length also ends here. With a = 0, ring points 1 and 2
    // coincide and one side has no area.
    if (!(length > 0))
        return {0, 0, 1};
    return {n[0] / length, n[1] / length, n[2] / length};
}

} // namespace

Grid gridForImage(std::int32_t width, std::int32_t height, std::int32_t layout) {
    return laidOut({width / 2, height / 2}, layout);
}

Grid laidOut(Grid grid, std::int32_t layout) {
    // An odd count gives a single widest row in the middle. An image 8 high gives 4 rows, raised
    // to 5; a count of 0 becomes 1.
    if (layout == LargeHexagon && grid.rows % 2 == 0 && grid.rows < INT32_MAX)
        ++grid.rows;
    return grid;
}

// The offsets follow the order of triangles(): the bevelled column takes 28 triangles or 84
// vertices, so the flat one starts at float 84 * 7 = 588 and the quads at (84 + 48) * 7 = 924.
ShapeRange shapeRange(std::int32_t shape) {
    switch (shape) {
    case 1:
        return {588, 48, false};
    case 2:
        return {924, 18, true};
    case 3:
        return {924, 12, true};
    default:
        return {0, 84, false};
    }
}

std::int64_t rowColumns(std::int32_t layout, const Grid& grid, std::int32_t row) {
    const std::int64_t columns = grid.columns;
    const std::int64_t n = grid.rows / 2;
    switch (layout) {
    case Staggered:
        return row % 2 == 0 ? columns : columns - 1;
    case LargeHexagon:
        // With 5 columns and 5 rows, n is 2 and the rows hold 3, 4, 5, 4 and 3 columns. The result
        // goes negative when n exceeds the columns by enough: 2 columns and 9 rows give -2 in row
        // 0.
        return row <= n ? columns - n + row : columns - (row - n);
    default:
        return 0;
    }
}

std::int64_t missingColumns(std::int32_t layout, const Grid& grid, std::int32_t row) {
    std::int64_t missing = 0;
    if (layout == Staggered)
        missing = row % 2;
    else if (layout == LargeHexagon)
        missing = std::llabs(std::int64_t(grid.rows / 2) - row);
    // The cap keeps the quad width in writeRowQuads from going negative; the inner max keeps the
    // cap itself at 0 or more.
    return std::min<std::int64_t>(missing, std::max(grid.columns, 0));
}

std::uint64_t instanceCount(std::int32_t layout, const Grid& grid) {
    std::uint64_t count = 0;
    // The clamp comes before the cast, as a negative row count would wrap to a huge unsigned
    // number.
    for (std::int32_t row = 0; row < grid.rows; ++row)
        count += std::uint64_t(std::max<std::int64_t>(0, rowColumns(layout, grid, row)));
    return count;
}

std::uint64_t rowQuadsStart(std::uint64_t instances) {
    return meshFloats + instanceFloats * instances;
}

std::uint64_t frameStart(std::uint64_t instances, const Grid& grid) {
    return rowQuadsStart(instances) + rowQuadFloats * std::uint64_t(std::max(grid.rows, 0));
}

std::uint64_t bufferFloats(std::uint64_t instances, const Grid& grid) {
    return frameStart(instances, grid) + frameFloats;
}

float unitScale(const Grid& grid) {
    return 1.0f / float(std::min(grid.columns, grid.rows));
}

void writeColumnMesh(float* out, const Shape& shape, float s) {
    std::array<Point, 26> points = shapePoints(shape);
    // Only x and y are scaled, before the normals are taken, so these fit the column as drawn; z
    // keeps the bevel rise b unscaled.
    for (Point& point : points) {
        point.x *= s;
        point.y *= s;
    }
    for (const auto& triangle : triangles()) {
        const std::array<float, 3> n =
            normalOf(points[std::size_t(triangle[0])], points[std::size_t(triangle[1])],
                     points[std::size_t(triangle[2])]);
        for (const int index : triangle) {
            const Point& p = points[std::size_t(index)];
            *out++ = p.x;
            *out++ = p.y;
            *out++ = p.z;
            *out++ = p.w;
            *out++ = n[0];
            *out++ = n[1];
            *out++ = n[2];
        }
    }
}

void writeInstances(float* out, std::int32_t layout, const Grid& grid) {
    const float s = unitScale(grid);
    const std::int64_t n = grid.rows / 2;
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        const std::int64_t count = rowColumns(layout, grid, row);
        // The first column's x in units of s, then one every two units.
        std::int64_t first = 1;
        // In a 5 by 5 large hexagon, row 0 starts at 3 with centres 3, 5, 7 and row 2 starts at 1
        // with 1, 3, 5, 7, 9. The texel u below counts from the row's own first column, so short
        // rows are packed to the left of the maps.
        if (layout == Staggered)
            first = row % 2 == 0 ? 1 : 2;
        else
            first = row <= n ? n - row + 1 : row - n + 1;
        const float v = (float(row) + 0.5f) / float(grid.rows);
        const float y = float(2 * std::int64_t(row) + 1) * s;
        for (std::int64_t k = 0; k < count; ++k) {
            *out++ = (float(k) + 0.5f) / float(grid.columns);
            *out++ = v;
            *out++ = float(first + 2 * k) * s;
            *out++ = y;
        }
    }
}

void writeRowQuads(float* out, std::int32_t layout, const Grid& grid) {
    const float columns = float(grid.columns);
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        const float m = float(missingColumns(layout, grid, row));
        // The quad covers just the packed texels, while U spans the centred part of the image, so
        // U = X + e. For row 0 of a 5 by 5 large hexagon, m = 2, d = 0.6 and e = 0.2: texel 0 at X
        // = 0.1 reads U = 0.3, which is its centre 3s over the field width 10s.
        const float d = 1 - m / columns;
        const float e = 0.5f * m / columns;
        const float y0 = float(row) / float(grid.rows);
        const float y1 = float(row + 1) / float(grid.rows);
        const float quad[rowQuadFloats] = {0, y0, e, d, y0, 1 - e, d, y1, 1 - e, 0, y1, e};
        out = std::copy(std::begin(quad), std::end(quad), out);
    }
}

void writeFrameRing(float* out, const Grid& grid, float width) {
    const float w = std::fabs(width);
    const float s = unitScale(grid);
    // The values below are centres of the hexagon's six corner columns. u and z are the x of the
    // first and last column in the end rows, a the x of the last in the middle row; x is the
    // middle row's height and y the top row's. s serves as both the lowest x and the lowest y.
    const float n = float(grid.rows / 2);
    const float u = (n + 1) * s;
    const float z = (2 * float(grid.columns) - 1 - n) * s;
    const float x = (2 * n + 1) * s;
    const float y = (2 * float(grid.rows) - 1) * s;
    const float a = (2 * float(grid.columns) - 1) * s;
    // Outer and inner vertices alternate, and the first pair is repeated at the end to close the
    // strip: 7 pairs make 14 vertices.
    const float ring[frameVertices][2] = {
        {u - w, s - 2 * w}, {u, s}, {s - 2 * w, x}, {s, x}, {u - w, y + 2 * w},
        {u, y},             {z + w, y + 2 * w},       {z, y}, {a + 2 * w, x},     {a, x},
        {z + w, s - 2 * w}, {z, s},                   {u - w, s - 2 * w},         {u, s}};
    for (const auto& vertex : ring) {
        *out++ = vertex[0];
        *out++ = vertex[1];
        *out++ = 0;
        *out++ = 0;
        *out++ = 1;
    }
}

void writeGeometry(float* out, std::int32_t layout, const Grid& grid, const Shape& shape,
                   float frameWidth) {
    const std::uint64_t instances = instanceCount(layout, grid);
    writeColumnMesh(out, shape, unitScale(grid));
    writeInstances(out + meshFloats, layout, grid);
    writeRowQuads(out + rowQuadsStart(instances), layout, grid);
    // In other layouts the last frameFloats floats stay unwritten, although bufferFloats counts
    // them.
    if (layout == LargeHexagon)
        writeFrameRing(out + frameStart(instances, grid), grid, frameWidth);
}

} // namespace Kyed::Effect::HexField
