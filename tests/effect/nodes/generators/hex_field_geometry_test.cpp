// The hex field's geometry without GL: grid sizes from colour images, the columns per row and
// where they stand in both layouts, the buffer's parts and that the writers fill exactly them, the
// column mesh's shapes and normals, the row quads and the frame ring.

#include "effect/nodes/generators/hex_field_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace hex_field_geometry_test {

using namespace Kyed::Effect::HexField;

namespace {

TEST(HexFieldGeometry, GridsFromColourImages) {
    struct Case {
        std::int32_t width, height, layout;
        Grid grid;
    };
    const Case cases[] = {
        {256, 128, Staggered, {128, 64}}, {256, 128, LargeHexagon, {128, 65}},
        {256, 130, Staggered, {128, 65}}, {256, 130, LargeHexagon, {128, 65}},
        {10, 10, Staggered, {5, 5}},      {4, 20, LargeHexagon, {2, 11}},
        {1, 8, Staggered, {0, 4}},        {8, 1, LargeHexagon, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " layout " +
                     std::to_string(c.layout));
        const Grid grid = gridForImage(c.width, c.height, c.layout);
        EXPECT_EQ(grid.columns, c.grid.columns);
        EXPECT_EQ(grid.rows, c.grid.rows);
    }
    EXPECT_FALSE(gridForImage(1, 8, Staggered).drawable()) << "under 2 texels: no column";
    EXPECT_FALSE(gridForImage(8, 1, Staggered).drawable());
    EXPECT_TRUE(gridForImage(2, 2, Staggered).drawable());
    EXPECT_EQ(laidOut({5, 6}, LargeHexagon).rows, 7) << "the large hexagon's rows stay odd";
    EXPECT_EQ(laidOut({5, 6}, Staggered).rows, 6);
}

// The instance records of a grid.
std::vector<float> instances(std::int32_t layout, const Grid& grid) {
    std::vector<float> records(instanceCount(layout, grid) * instanceFloats + 1, -1.0f);
    writeInstances(records.data(), layout, grid);
    EXPECT_EQ(records.back(), -1.0f) << "a record beyond the count";
    records.pop_back();
    return records;
}

TEST(HexFieldGeometry, ColumnsOfAFiveByFiveGridStandAtTheirPlaces) {
    struct Case {
        std::int32_t layout;
        std::vector<std::int64_t> rowCounts;
        // The x of each row's first column, in units of s; one every two units after it.
        std::vector<int> firstX;
    };
    const Case cases[] = {
        {Staggered, {5, 4, 5, 4, 5}, {1, 2, 1, 2, 1}},
        {LargeHexagon, {3, 4, 5, 4, 3}, {3, 2, 1, 2, 3}},
    };
    const Grid grid{5, 5};
    const float s = 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        std::uint64_t total = 0;
        for (std::int32_t row = 0; row < 5; ++row) {
            EXPECT_EQ(rowColumns(c.layout, grid, row), c.rowCounts[std::size_t(row)]);
            EXPECT_EQ(missingColumns(c.layout, grid, row), 5 - c.rowCounts[std::size_t(row)]);
            total += std::uint64_t(c.rowCounts[std::size_t(row)]);
        }
        EXPECT_EQ(instanceCount(c.layout, grid), total);
        const std::vector<float> records = instances(c.layout, grid);
        std::size_t at = 0;
        for (std::int32_t row = 0; row < 5; ++row) {
            for (std::int64_t k = 0; k < c.rowCounts[std::size_t(row)]; ++k, at += 4) {
                SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(k));
                EXPECT_FLOAT_EQ(records[at], (float(k) + 0.5f) / 5);
                EXPECT_FLOAT_EQ(records[at + 1], (float(row) + 0.5f) / 5);
                EXPECT_NEAR(records[at + 2], float(c.firstX[std::size_t(row)] + 2 * k) * s,
                            1e-6f);
                EXPECT_NEAR(records[at + 3], float(2 * row + 1) * s, 1e-6f);
            }
        }
        EXPECT_EQ(at, records.size());
    }
    EXPECT_EQ(instanceCount(LargeHexagon, grid), 19u);
    EXPECT_EQ(instanceCount(Staggered, grid), 23u);
}

TEST(HexFieldGeometry, RowsOfNoColumnHoldNoInstance) {
    // A 4 x 20 image in the large hexagon: 2 columns, 11 rows, n = 5; the rows' counts are -3,
    // -2, -1, 0, 1, 2, 1, 0, -1, -2, -3.
    const Grid grid = gridForImage(4, 20, LargeHexagon);
    EXPECT_EQ(instanceCount(LargeHexagon, grid), 4u);
    EXPECT_EQ(instances(LargeHexagon, grid).size(), 16u);
    EXPECT_EQ(bufferFloats(4, grid), 1120u + 16 + 12 * 11);
    for (std::int32_t row = 0; row < grid.rows; ++row)
        EXPECT_LE(missingColumns(LargeHexagon, grid, row), 2) << row;
    EXPECT_EQ(instanceCount(7, {5, 5}), 0u) << "a layout of neither kind";
    EXPECT_EQ(instanceCount(Staggered, {1, 4}), 2u) << "odd rows of no column";
}

TEST(HexFieldGeometry, TheWritersFillExactlyTheBuffer) {
    for (const std::int32_t layout : {Staggered, LargeHexagon}) {
        for (const Grid& grid : {Grid{5, 5}, Grid{2, 11}, Grid{7, 3}, Grid{1, 1}}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", " + std::to_string(grid.columns) +
                         "x" + std::to_string(grid.rows));
            const std::uint64_t count = instanceCount(layout, grid);
            const std::uint64_t floats = bufferFloats(count, grid);
            EXPECT_EQ(floats, 1120 + 4 * count + 12 * std::uint64_t(grid.rows));
            EXPECT_EQ(rowQuadsStart(count), 1050 + 4 * count);
            EXPECT_EQ(frameStart(count, grid), floats - 70);
            const float unwritten = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> buffer(floats + 1, unwritten);
            buffer.back() = 12345;
            writeGeometry(buffer.data(), layout, grid, Shape{}, 0.1f);
            EXPECT_EQ(buffer.back(), 12345) << "written past the buffer";
            const std::uint64_t written = layout == LargeHexagon ? floats : frameStart(count, grid);
            for (std::uint64_t i = 0; i < written; ++i)
                ASSERT_FALSE(std::isnan(buffer[i])) << "float " << i << " left unwritten";
        }
    }
}

TEST(HexFieldGeometry, TheColumnMeshHasUnitNormalsAndItsShapes) {
    for (const Shape& shape : {Shape{}, Shape{0, 0, 1}, Shape{1, -0.5f, 0}, Shape{3, 2, -1}}) {
        std::vector<float> mesh(meshFloats);
        writeColumnMesh(mesh.data(), shape, 0.25f);
        for (std::size_t v = 0; v < meshVertices; ++v) {
            const float* n = &mesh[v * vertexFloats + 4];
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f) << v;
        }
    }
    std::vector<float> mesh(meshFloats);
    writeColumnMesh(mesh.data(), Shape{0.65f, 0.001f, 0.6f}, 0.5f);
    // Vertex 0 is base point 0, (0, a - 2) scaled, on the ground; the flat top's first fan
    // triangle (vertex 120) points straight up from top point 6 at w = 1.
    EXPECT_FLOAT_EQ(mesh[0], 0);
    EXPECT_FLOAT_EQ(mesh[1], (0.65f - 2) * 0.5f);
    EXPECT_FLOAT_EQ(mesh[3], 0);
    const float* top = &mesh[120 * vertexFloats];
    EXPECT_FLOAT_EQ(top[3], 1);
    EXPECT_FLOAT_EQ(top[6], 1);
    // The side from base 0 to base 1 faces outwards, down and right.
    EXPECT_GT(mesh[4], 0);
    EXPECT_LT(mesh[5], 0);
    EXPECT_FLOAT_EQ(mesh[6], 0);

    struct Case {
        std::int32_t shape;
        std::uint32_t first;
        std::int32_t count;
        bool twoSided;
    };
    const Case cases[] = {{0, 0, 84, false},  {1, 588, 48, false}, {2, 924, 18, true},
                          {3, 924, 12, true}, {-1, 0, 84, false},  {9, 0, 84, false}};
    for (const Case& c : cases) {
        const ShapeRange range = shapeRange(c.shape);
        EXPECT_EQ(range.firstFloat, c.first) << c.shape;
        EXPECT_EQ(range.vertexCount, c.count) << c.shape;
        EXPECT_EQ(range.twoSided, c.twoSided) << c.shape;
    }
}

TEST(HexFieldGeometry, RowQuadsCoverTheRowsColumns) {
    const Grid grid{5, 5};
    std::vector<float> quads(12 * 5);
    writeRowQuads(quads.data(), LargeHexagon, grid);
    // Row 0 of the large hexagon lacks two columns: X up to 0.6, U from 0.2 to 0.8.
    const float row0[12] = {0, 0, 0.2f, 0.6f, 0, 0.8f, 0.6f, 0.2f, 0.8f, 0, 0.2f, 0.2f};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(quads[std::size_t(i)], row0[i], 1e-6f) << i;
    // Row 2, the middle, is whole.
    EXPECT_NEAR(quads[24 + 3], 1.0f, 1e-6f);
    EXPECT_NEAR(quads[24 + 2], 0.0f, 1e-6f);
    writeRowQuads(quads.data(), Staggered, grid);
    EXPECT_NEAR(quads[12 + 3], 0.8f, 1e-6f) << "an odd row lacks one column";
    EXPECT_NEAR(quads[12 + 2], 0.1f, 1e-6f);
}

TEST(HexFieldGeometry, TheFrameRingRunsRoundTheCornerColumns) {
    const Grid grid{5, 5};
    std::vector<float> ring(frameFloats);
    writeFrameRing(ring.data(), grid, -0.1f);
    // Inner vertices (odd) are the centres of the six corner columns: (3, 1), (1, 5), (3, 9),
    // (7, 9), (9, 5), (7, 1) in units of s = 0.2, then the first again.
    const float corners[7][2] = {{3, 1}, {1, 5}, {3, 9}, {7, 9}, {9, 5}, {7, 1}, {3, 1}};
    for (int k = 0; k < 7; ++k) {
        const float* inner = &ring[std::size_t((2 * k + 1) * 5)];
        EXPECT_NEAR(inner[0], corners[k][0] * 0.2f, 1e-6f) << k;
        EXPECT_NEAR(inner[1], corners[k][1] * 0.2f, 1e-6f) << k;
        EXPECT_EQ(inner[4], 1.0f);
    }
    // The first outer vertex lies |w| left of and 2|w| below the first corner.
    EXPECT_NEAR(ring[0], 0.6f - 0.1f, 1e-6f);
    EXPECT_NEAR(ring[1], 0.2f - 0.2f, 1e-6f);
}

} // namespace

} // namespace hex_field_geometry_test
