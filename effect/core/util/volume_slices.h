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

// count slices at z = zmin + k (zmax - zmin) / (count + 1), k = 1 .. count, each with at least
// three points drawn as a triangle fan from client memory (GL_ARRAY_BUFFER bound to 0 and the
// vertex array enabled for the draw, both restored). Nothing for a count below 1.
void drawVolumeSlices(const float corners[24], int count);

} // namespace Kyed::Effect::Util
