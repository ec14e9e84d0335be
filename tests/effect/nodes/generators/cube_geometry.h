#pragma once
// Test support: the cube's corners and edges written out on their own, so that the checks of the
// generated cases share nothing with the generator but the numbering itself.

#include <array>

namespace MetaBallTest {

struct Point {
    double x, y, z;
};

// Corner c of a cube at its offset from the lowest corner.
constexpr std::array<Point, 8> corners = {{
    {0, 0, 0},
    {0, 1, 0},
    {1, 1, 0},
    {1, 0, 0},
    {0, 0, 1},
    {0, 1, 1},
    {1, 1, 1},
    {1, 0, 1},
}};

// The two corners of edge e.
constexpr std::array<std::array<int, 2>, 12> edges = {{
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
    {4, 5},
    {5, 6},
    {6, 7},
    {7, 4},
    {0, 4},
    {1, 5},
    {2, 6},
    {3, 7},
}};

inline bool isInside(int cubeIndex, int corner) {
    return ((cubeIndex >> corner) & 1) != 0;
}

inline Point lerp(const Point& a, const Point& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Point operator-(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace MetaBallTest
