#include "effect/core/util/volume_slices.h"

#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect::Util {

namespace {

constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7},
                              {0, 4}, {1, 5}, {2, 6}, {3, 7}, {3, 0}, {7, 4}};

// 0: x >= 0 and y >= 0; 1: x < 0 and y >= 0; 2: x < 0 and y < 0; 3: x >= 0 and y < 0.
int quadrant(float x, float y) {
    if (y >= 0)
        return x >= 0 ? 0 : 1;
    return x < 0 ? 2 : 3;
}

// Whether point a (relative to the centroid) comes before point b.
bool before(const float* a, const float* b) {
    const int qa = quadrant(a[0], a[1]);
    const int qb = quadrant(b[0], b[1]);
    if (qa != qb)
        return qa < qb;
    return a[0] * b[1] - a[1] * b[0] > 0;
}

// Insertion sort of the triples: stable and safe whatever the comparison gives for points at the
// centroid or with NaN coordinates.
void sortAroundCentroid(float* points, int count) {
    float cx = 0, cy = 0;
    for (int i = 0; i < count; ++i) {
        cx += points[3 * i];
        cy += points[3 * i + 1];
    }
    cx /= float(count);
    cy /= float(count);
    for (int i = 1; i < count; ++i) {
        float moving[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        const float relative[2] = {moving[0] - cx, moving[1] - cy};
        int j = i;
        while (j > 0) {
            const float* previous = points + 3 * (j - 1);
            const float previousRelative[2] = {previous[0] - cx, previous[1] - cy};
            if (!before(relative, previousRelative))
                break;
            std::copy(previous, previous + 3, points + 3 * j);
            --j;
        }
        std::copy(moving, moving + 3, points + 3 * j);
    }
}

} // namespace

int sliceHexahedron(const float corners[24], float z, float out[36]) {
    int count = 0;
    for (const auto& edge : edges) {
        const float* a = corners + 3 * edge[0];
        const float* b = corners + 3 * edge[1];
        float s;
        if (a[2] != b[2]) {
            s = (z - a[2]) / (b[2] - a[2]);
            if (!(s >= 0 && s <= 1))
                continue;
        } else if (a[2] == z) {
            s = 0.5f;
        } else {
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
            out[3 * count + axis] = a[axis] + s * (b[axis] - a[axis]);
        ++count;
    }
    if (count > 0)
        sortAroundCentroid(out, count);
    return count;
}

int clipPolygonToPlane(const float* points, int count, const float plane[4], float* out) {
    const auto side = [plane](const float* p) {
        return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
    };
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        const float* q = points + 3 * ((i + 1) % count);
        const float dp = side(p);
        const float dq = side(q);
        if (dp <= 0) {
            std::copy(p, p + 3, out + 3 * kept);
            ++kept;
        }
        if ((dp <= 0) != (dq <= 0)) {
            const float s = dp / (dp - dq);
            for (int axis = 0; axis < 3; ++axis)
                out[3 * kept + axis] = p[axis] + s * (q[axis] - p[axis]);
            ++kept;
        }
    }
    return kept;
}

namespace {

constexpr int circleSides = 16;
// Room for a hexahedron's cut and one more point per bounding plane and side of the circle.
constexpr int mostSlicePoints = 12 + SliceBounds::maxPlanes + circleSides;

// Unit directions to the sides of the polygon round the sphere's circle.
struct CircleSides {
    float direction[circleSides][2];
    CircleSides() {
        for (int k = 0; k < circleSides; ++k) {
            const double angle = 6.283185307179586 * k / circleSides;
            direction[k][0] = float(std::cos(angle));
            direction[k][1] = float(std::sin(angle));
        }
    }
};

// The slice's points cut down to the bounds, from points into spare and back (the result in
// points); returns their count.
int boundSlice(const SliceBounds& bounds, float z, float* points, int count, float* spare) {
    static const CircleSides sides;
    const auto clip = [&](const float plane[4]) {
        // A polygon that rounding has bent may gain more than one point a cut; one that could
        // outgrow the room stays as it is, which draws more fragments but the same picture.
        if (2 * count > mostSlicePoints)
            return;
        count = clipPolygonToPlane(points, count, plane, spare);
        std::copy(spare, spare + 3 * count, points);
    };
    for (int i = 0; i < bounds.planeCount && count > 0; ++i)
        clip(bounds.planes[i]);
    if (bounds.radius > 0 && count > 0) {
        const float depth = z - bounds.centre[2];
        const float squared = bounds.radius * bounds.radius - depth * depth;
        if (!(squared > 0))
            return 0;
        const float reach = std::sqrt(squared);
        for (int k = 0; k < circleSides && count > 0; ++k) {
            const float* u = sides.direction[k];
            const float plane[4] = {u[0], u[1], 0,
                                    -(u[0] * bounds.centre[0] + u[1] * bounds.centre[1]) - reach};
            clip(plane);
        }
    }
    return count;
}

} // namespace

void drawVolumeSlices(const float corners[24], int count, const SliceBounds* bounds) {
    if (count < 1)
        return;
    float zmin = corners[2];
    float zmax = corners[2];
    for (int i = 1; i < 8; ++i) {
        zmin = std::min(zmin, corners[3 * i + 2]);
        zmax = std::max(zmax, corners[3 * i + 2]);
    }
    const float step = (zmax - zmin) / float(count + 1.0);
    float points[3 * mostSlicePoints];
    float spare[3 * mostSlicePoints];
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
    glVertexPointer(3, GL_FLOAT, 12, points);
    float z = zmin;
    for (int k = 1; k <= count; ++k) {
        z += step;
        int found = sliceHexahedron(corners, z, points);
        if (bounds != nullptr && found >= 3)
            found = boundSlice(*bounds, z, points, found, spare);
        if (found >= 3)
            glDrawArrays(GL_TRIANGLE_FAN, 0, found);
    }
}

} // namespace Kyed::Effect::Util
