#include "effect/nodes/generators/cube_cases.h"

#include "effect/nodes/generators/cube_numbering.h"

namespace Kyed::Effect::MetaBalls {

namespace {

// A point or direction in doubled cube coordinates, so that edge midpoints are whole numbers.
struct Vec {
    int x = 0;
    int y = 0;
    int z = 0;
};

constexpr Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr int dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vec doubledCorner(int c) {
    return {2 * cornerOffsets[c].x, 2 * cornerOffsets[c].y, 2 * cornerOffsets[c].z};
}

// The midpoint of edge e, doubled.
constexpr Vec edgePoint(int e) {
    const CornerOffset a = cornerOffsets[edgeCorners[e][0]];
    const CornerOffset b = cornerOffsets[edgeCorners[e][1]];
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The edge joining corners a and b, or -1.
constexpr int edgeBetween(int a, int b) {
    for (int e = 0; e < 12; ++e) {
        if ((edgeCorners[e][0] == a && edgeCorners[e][1] == b) ||
            (edgeCorners[e][0] == b && edgeCorners[e][1] == a))
            return e;
    }
    return -1;
}

// A face of the cube: its corners in order round it, the edge from each corner to the next, and
// the direction pointing out of the cube.
struct Face {
    int corners[4] = {};
    int edges[4] = {};
    Vec outward;
};

constexpr Face makeFace(int axis, int side) {
    int found[4] = {};
    int count = 0;
    for (int c = 0; c < 8; ++c) {
        if (cornerOffsets[c].along(axis) == side)
            found[count++] = c;
    }
    Face face;
    bool used[4] = {true, false, false, false};
    face.corners[0] = found[0];
    for (int i = 1; i < 4; ++i) {
        for (int j = 1; j < 4; ++j) {
            if (!used[j] && edgeBetween(face.corners[i - 1], found[j]) >= 0) {
                face.corners[i] = found[j];
                used[j] = true;
                break;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        face.edges[i] = edgeBetween(face.corners[i], face.corners[(i + 1) % 4]);
    const int out = side == 1 ? 1 : -1;
    face.outward = {axis == 0 ? out : 0, axis == 1 ? out : 0, axis == 2 ? out : 0};
    return face;
}

constexpr Face faces[6] = {makeFace(0, 0), makeFace(0, 1), makeFace(1, 0),
                           makeFace(1, 1), makeFace(2, 0), makeFace(2, 1)};

constexpr bool faceHasEdge(const Face& face, int e) {
    for (int i = 0; i < 4; ++i) {
        if (face.edges[i] == e)
            return true;
    }
    return false;
}

// Whether edges a and b lie in one face of the cube.
constexpr bool shareFace(int a, int b) {
    for (const Face& face : faces) {
        if (faceHasEdge(face, a) && faceHasEdge(face, b))
            return true;
    }
    return false;
}

// The face segments of one case as a successor per crossed edge: the segment leaving edge e
// ends on edge next[e] (-1 while none leaves it).
struct Segments {
    int next[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool consistent = true;
};

// Adds the segment of face between the crossings on edges p and q, with corner `in` inside. The
// surface's boundary on a face runs so that the surface's outward normal (from inside to outside)
// crossed with the face's outward direction gives the direction of travel; the part of the
// in-face normal that counts points from the inside corner to the segment.
constexpr void addSegment(Segments& segments, const Face& face, int p, int q, int in) {
    const Vec along = edgePoint(q) - edgePoint(p);
    const Vec toOutside = edgePoint(p) + edgePoint(q) - doubledCorner(in) - doubledCorner(in);
    if (dot(along, cross(toOutside, face.outward)) < 0) {
        const int swap = p;
        p = q;
        q = swap;
    }
    if (segments.next[p] != -1)
        segments.consistent = false;
    segments.next[p] = q;
}

constexpr bool isInside(int cubeIndex, int corner) {
    return ((cubeIndex >> corner) & 1) != 0;
}

constexpr void addFaceSegments(Segments& segments, const Face& face, int cubeIndex) {
    bool in[4] = {};
    int insideCount = 0;
    for (int i = 0; i < 4; ++i) {
        in[i] = isInside(cubeIndex, face.corners[i]);
        insideCount += in[i] ? 1 : 0;
    }
    if (insideCount == 2 && in[0] == in[2]) {
        // The inside corners face each other across the face: each is cut off on its own.
        for (int i = 0; i < 4; ++i) {
            if (in[i])
                addSegment(segments, face, face.edges[(i + 3) % 4], face.edges[i], face.corners[i]);
        }
        return;
    }
    if (insideCount == 0 || insideCount == 4)
        return;
    int crossed[2] = {};
    int crossedCount = 0;
    int inside = 0;
    for (int i = 0; i < 4; ++i) {
        if (in[i] != in[(i + 1) % 4])
            crossed[crossedCount++] = face.edges[i];
        if (in[i])
            inside = face.corners[i];
    }
    addSegment(segments, face, crossed[0], crossed[1], inside);
}

// A triangle row under construction, with room to spare so that an oversized case is caught by
// the check instead of writing past the row.
struct Row {
    int length = 0;
    int edges[36] = {};
};

constexpr void addTriangle(Row& row, int a, int b, int c) {
    if (row.length + 3 > 36)
        return;
    row.edges[row.length++] = a;
    row.edges[row.length++] = b;
    row.edges[row.length++] = c;
}

// Cuts the loop polygon[0..count) into triangles keeping its direction, with no diagonal inside a
// cube face; false when that cannot be done. The side from the last vertex back to the first
// goes into the triangle with some apex k; the two sides of that triangle that are diagonals must
// not lie in a face, and the polygons on either side of it are cut the same way.
constexpr bool triangulate(const int* polygon, int count, Row& row) {
    if (count < 3)
        return true;
    for (int k = 1; k <= count - 2; ++k) {
        if (k >= 2 && shareFace(polygon[0], polygon[k]))
            continue;
        if (k <= count - 3 && shareFace(polygon[k], polygon[count - 1]))
            continue;
        Row trial = row;
        addTriangle(trial, polygon[0], polygon[k], polygon[count - 1]);
        if (triangulate(polygon, k + 1, trial) && triangulate(polygon + k, count - k, trial)) {
            row = trial;
            return true;
        }
    }
    return false;
}

// Fills case cubeIndex; false when its segments do not form loops or a loop cannot be cut.
constexpr bool buildCase(CubeCases& cases, int cubeIndex) {
    std::uint16_t mask = 0;
    for (int e = 0; e < 12; ++e) {
        if (isInside(cubeIndex, edgeCorners[e][0]) != isInside(cubeIndex, edgeCorners[e][1]))
            mask = std::uint16_t(mask | (1u << e));
    }
    cases.edgeMasks[cubeIndex] = mask;

    Segments segments;
    for (const Face& face : faces)
        addFaceSegments(segments, face, cubeIndex);
    if (!segments.consistent)
        return false;

    Row row;
    bool visited[12] = {};
    for (int start = 0; start < 12; ++start) {
        if (((mask >> start) & 1) == 0 || visited[start])
            continue;
        int loop[12] = {};
        int count = 0;
        int e = start;
        while (!visited[e]) {
            if (e < 0 || ((mask >> e) & 1) == 0)
                return false;
            visited[e] = true;
            loop[count++] = e;
            e = segments.next[e];
            if (e < 0)
                return false;
        }
        if (e != start || !triangulate(loop, count, row))
            return false;
    }
    if (row.length > 15)
        return false;
    CubeRow& out = cases.rows[cubeIndex];
    out.length = std::uint8_t(row.length);
    for (int i = 0; i < row.length; ++i)
        out.edges[i] = std::uint8_t(row.edges[i]);
    return true;
}

constexpr CubeCases buildCubeCases() {
    CubeCases cases;
    for (int cubeIndex = 0; cubeIndex < 256; ++cubeIndex)
        cases.complete = buildCase(cases, cubeIndex) && cases.complete;
    return cases;
}

constexpr CubeCases generated = buildCubeCases();
static_assert(generated.complete, "every cube case forms closed loops that can be triangulated");

} // namespace

const CubeCases cubeCases = generated;

} // namespace Kyed::Effect::MetaBalls
