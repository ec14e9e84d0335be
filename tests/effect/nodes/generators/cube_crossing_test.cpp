// A brute-force check of the generated cases that shares no code with the generator: with the
// vertices at random points of their edges, a path from one corner to another crosses the
// triangles an odd number of times exactly when one end is inside and the other outside, and a
// point just in front of a triangle (on the side its winding points to) is outside.

#include "effect/nodes/generators/cube_cases.h"
#include "tests/effect/nodes/generators/cube_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace cube_crossing_test {

namespace {

using namespace MetaBallTest;
using Kyed::Effect::MetaBalls::cubeCases;
using Kyed::Effect::MetaBalls::CubeRow;

// Whether the segment from p to q passes through the triangle's inside (Moller-Trumbore).
bool segmentHitsTriangle(const Point& p, const Point& q, const Point& a, const Point& b,
                         const Point& c) {
    const Point d = q - p;
    const Point ab = b - a;
    const Point ac = c - a;
    const Point h = cross(d, ac);
    const double det = dot(ab, h);
    if (std::fabs(det) < 1e-12)
        return false;
    const Point s = p - a;
    const double u = dot(s, h) / det;
    if (u < 0 || u > 1)
        return false;
    const Point k = cross(s, ab);
    const double v = dot(d, k) / det;
    if (v < 0 || u + v > 1)
        return false;
    const double t = dot(ac, k) / det;
    return t > 0 && t < 1;
}

// A point a hundredth of the way from corner c to a point inside the cube: every triangle keeps
// at least a tenth of an edge from the corners, so the point lies on the corner's side of them
// all. The inner point is drawn at random too, so that no path runs in the plane of an edge.
Point nearCorner(int c, const Point& inner) {
    return lerp(corners[c], inner, 0.01);
}

// Random vertices on the edges, and a random point inside the cube.
struct RandomCube {
    Point onEdge[12];
    Point inner;

    explicit RandomCube(std::mt19937& random) {
        std::uniform_real_distribution<double> along(0.1, 0.9);
        for (int e = 0; e < 12; ++e)
            onEdge[e] = lerp(corners[edges[e][0]], corners[edges[e][1]], along(random));
        inner = {along(random), along(random), along(random)};
    }

    // How often the segment from p to q crosses the triangles of row.
    int crossings(const CubeRow& row, const Point& p, const Point& q) const {
        int hits = 0;
        for (int t = 0; t + 2 < row.length; t += 3) {
            hits += segmentHitsTriangle(p, q, onEdge[row.edges[t]], onEdge[row.edges[t + 1]],
                                        onEdge[row.edges[t + 2]])
                        ? 1
                        : 0;
        }
        return hits;
    }
};

TEST(CubeCrossings, PathsBetweenCornersCrossOddlyExactlyWhenTheEndsDiffer) {
    std::mt19937 random(43);
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        for (int trial = 0; trial < 8; ++trial) {
            const RandomCube cube(random);
            for (int from = 0; from < 8; ++from) {
                for (int to = from + 1; to < 8; ++to) {
                    const int hits =
                        cube.crossings(cubeCases.rows[cubeIndex], nearCorner(from, cube.inner),
                                       nearCorner(to, cube.inner));
                    EXPECT_EQ(hits % 2 == 1, isInside(cubeIndex, from) != isInside(cubeIndex, to))
                        << "case " << cubeIndex << " corners " << from << "-" << to;
                }
            }
        }
    }
}

TEST(CubeCrossings, TrianglesWindFromInsideToOutside) {
    std::mt19937 random(4343);
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        const CubeRow& row = cubeCases.rows[cubeIndex];
        for (int trial = 0; trial < 4; ++trial) {
            const RandomCube cube(random);
            for (int t = 0; t + 2 < row.length; t += 3) {
                const Point a = cube.onEdge[row.edges[t]];
                const Point b = cube.onEdge[row.edges[t + 1]];
                const Point c = cube.onEdge[row.edges[t + 2]];
                const Point normal = cross(b - a, c - a);
                const double step = 1e-4 / std::sqrt(dot(normal, normal));
                const Point front = {(a.x + b.x + c.x) / 3 + normal.x * step,
                                     (a.y + b.y + c.y) / 3 + normal.y * step,
                                     (a.z + b.z + c.z) / 3 + normal.z * step};
                for (int corner = 0; corner < 8; ++corner) {
                    const int hits = cube.crossings(row, front, nearCorner(corner, cube.inner));
                    EXPECT_EQ(hits % 2 == 1, isInside(cubeIndex, corner))
                        << "case " << cubeIndex << " triangle " << t / 3 << " corner " << corner;
                }
            }
        }
    }
}

} // namespace

} // namespace cube_crossing_test
