#pragma once
// Slices through a light volume: polygons that cut a hexahedron across z, drawn back to back to
// show the volume's extent.

namespace Kyed::Effect::Util {

// The cut of the hexahedron with the plane at z: corners holds eight points (x, y, z), 0 to 3
// one face in ring order and 4 to 7 the opposite face, corner i + 4 facing corner i. Each of the
// twelve edges gives at most one point: where it crosses z, or its middle when it lies in the
// plane. The points go to out as (x, y, z) triples, sorted counter-clockwise around their centroid
// in the x-y plane; returns their count (0 to 12).
int sliceHexahedron(const float corners[24], float z, float out[36]);

// Where a volume can show anything, besides the hexahedron: the points (x, y, z) with
// a x + b y + c z + d <= 0 for each of the planes (a, b, c, d), and, with a radius above 0, within
// the sphere. Slices are cut down to them, so that no fragment is drawn outside.
struct SliceBounds {
    static constexpr int maxPlanes = 16;
    float planes[maxPlanes][4] = {};
    int planeCount = 0;
    float centre[3] = {};
    float radius = 0;
};

// The convex polygon of count points (x, y, z) in ring order cut down to the plane's side
// a x + b y + c z + d <= 0 (points on the plane stay), its points kept in order: the points inside
// as they are, new ones where an edge crosses the plane. out holds 2 count points (a convex one
// gains at most one); returns their count.
int clipPolygonToPlane(const float* points, int count, const float plane[4], float* out);

// count slices at z = zmin + k (zmax - zmin) / (count + 1), k = 1 .. count, each cut down to the
// bounds when there are any (the sphere's circle in the slice taken as the regular polygon of
// sixteen sides around it), each with at least three points drawn as a triangle fan from client
// memory (GL_ARRAY_BUFFER bound to 0 and the vertex array enabled for the draw, both restored).
// Nothing for a count below 1.
void drawVolumeSlices(const float corners[24], int count, const SliceBounds* bounds = nullptr);

} // namespace Kyed::Effect::Util
