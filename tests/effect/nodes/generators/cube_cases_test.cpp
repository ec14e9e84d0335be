// The generated marching-cubes cases, checked over all 256 cube indices against the corner and
// edge numbering alone: the crossed edges, the rows, and how the triangles meet on the cube's
// faces and inside it.

#include "effect/nodes/generators/cube_cases.h"
#include "effect/nodes/generators/cube_numbering.h"
#include "tests/effect/nodes/generators/cube_geometry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace cube_cases_test {

namespace {

using namespace MetaBallTest;
using Kyed::Effect::MetaBalls::cubeCases;
using Kyed::Effect::MetaBalls::CubeRow;

using EdgePair = std::pair<int, int>;

bool isCrossed(int cubeIndex, int e) {
    return isInside(cubeIndex, edges[e][0]) != isInside(cubeIndex, edges[e][1]);
}

bool touches(int e, int corner) {
    return edges[e][0] == corner || edges[e][1] == corner;
}

// The edges of each of the six faces (the corners sharing one coordinate value).
std::vector<std::vector<int>> faceEdges() {
    std::vector<std::vector<int>> faces;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const auto on = [axis, side](int c) {
                const double v = axis == 0 ? corners[c].x : axis == 1 ? corners[c].y : corners[c].z;
                return v == side;
            };
            std::vector<int> face;
            for (int e = 0; e < 12; ++e) {
                if (on(edges[e][0]) && on(edges[e][1]))
                    face.push_back(e);
            }
            faces.push_back(face);
        }
    }
    return faces;
}

bool inOneFace(int a, int b) {
    for (const std::vector<int>& face : faceEdges()) {
        const std::set<int> set(face.begin(), face.end());
        if (set.count(a) != 0 && set.count(b) != 0)
            return true;
    }
    return false;
}

// The segments the face rule asks for, as unordered pairs: on a face whose inside corners lie
// on a diagonal, each inside corner's two face edges; otherwise the face's two crossed edges.
std::set<EdgePair> faceRuleSegments(int cubeIndex) {
    std::set<EdgePair> segments;
    for (const std::vector<int>& face : faceEdges()) {
        std::set<int> insideCorners;
        std::vector<int> crossed;
        for (int e : face) {
            for (int c : edges[e]) {
                if (isInside(cubeIndex, c))
                    insideCorners.insert(c);
            }
            if (isCrossed(cubeIndex, e))
                crossed.push_back(e);
        }
        if (crossed.size() == 4) {
            for (int c : insideCorners) {
                std::vector<int> around;
                for (int e : face) {
                    if (touches(e, c))
                        around.push_back(e);
                }
                segments.insert(std::minmax(around[0], around[1]));
            }
        } else if (crossed.size() == 2) {
            segments.insert(std::minmax(crossed[0], crossed[1]));
        }
    }
    return segments;
}

std::map<EdgePair, int> directedEdgesOf(const CubeRow& row) {
    std::map<EdgePair, int> directed;
    for (int t = 0; t + 2 < row.length; t += 3) {
        for (int i = 0; i < 3; ++i)
            ++directed[{row.edges[t + i], row.edges[t + (i + 1) % 3]}];
    }
    return directed;
}

TEST(CubeCases, EdgeMasksMarkTheEdgesWhoseCornersDiffer) {
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        int expected = 0;
        for (int e = 0; e < 12; ++e)
            expected |= isCrossed(cubeIndex, e) ? 1 << e : 0;
        EXPECT_EQ(cubeCases.edgeMasks[cubeIndex], expected) << "case " << cubeIndex;
    }
}

TEST(CubeCases, RowsHoldWholeTrianglesOnAllAndOnlyTheCrossedEdges) {
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        SCOPED_TRACE(cubeIndex);
        const CubeRow& row = cubeCases.rows[cubeIndex];
        EXPECT_EQ(row.length % 3, 0);
        EXPECT_LE(row.length, 15);
        std::set<int> used(row.edges, row.edges + row.length);
        std::set<int> crossed;
        for (int e = 0; e < 12; ++e) {
            if (isCrossed(cubeIndex, e))
                crossed.insert(e);
        }
        EXPECT_EQ(used, crossed);
    }
}

TEST(CubeCases, FaceSegmentsOnceByTheFaceRuleAndInnerEdgesBothWays) {
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        SCOPED_TRACE(cubeIndex);
        const std::map<EdgePair, int> directed = directedEdgesOf(cubeCases.rows[cubeIndex]);
        std::set<EdgePair> segments;
        for (const auto& [edge, count] : directed) {
            EXPECT_EQ(count, 1) << edge.first << "->" << edge.second;
            const bool reversed = directed.count({edge.second, edge.first}) != 0;
            if (inOneFace(edge.first, edge.second)) {
                EXPECT_FALSE(reversed) << "face segment " << edge.first << "-" << edge.second;
                segments.insert(std::minmax(edge.first, edge.second));
            } else {
                EXPECT_TRUE(reversed) << "inner edge " << edge.first << "->" << edge.second;
            }
        }
        EXPECT_EQ(segments, faceRuleSegments(cubeIndex));
    }
}

// The owner of each edge's vertex, as the numbering places it: the cell whose edge 5, 6 or 10
// (by axis) is that edge.
TEST(CubeNumbering, OwnersOfEveryEdge) {
    using Kyed::Effect::MetaBalls::ownerOffset;
    const int expected[12][3] = {
        {-1, 0, -1}, {0, 0, -1}, {0, 0, -1},  {0, -1, -1}, {-1, 0, 0}, {0, 0, 0},
        {0, 0, 0},   {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0},  {0, 0, 0},  {0, -1, 0},
    };
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(ownerOffset(e).x, expected[e][0]);
        EXPECT_EQ(ownerOffset(e).y, expected[e][1]);
        EXPECT_EQ(ownerOffset(e).z, expected[e][2]);
    }
}

} // namespace

} // namespace cube_cases_test
