// The slab operations of the metaball field: sampling, classifying and counting, and writing the
// vertices and indices of one slab of grid slices. They touch only the field's cells and the
// output memory they are given, so several slabs can run at once on the pool's workers.

#include "effect/nodes/generators/cube_cases.h"
#include "effect/nodes/generators/cube_numbering.h"
#include "effect/nodes/generators/field_terms.h"
#include "effect/nodes/generators/metaball_field.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect::MetaBalls {

namespace {

// The edge-mask bits of a cell's owned edges, all of them and those before each axis.
constexpr std::uint16_t ownedBit(int axis) {
    return std::uint16_t(1u << ownedEdges[axis]);
}
constexpr std::uint16_t ownedMask = ownedBit(0) | ownedBit(1) | ownedBit(2);
constexpr std::uint16_t ownedBefore[3] = {0, ownedBit(0), ownedBit(0) | ownedBit(1)};

std::uint32_t bitCount(std::uint32_t bits) {
    std::uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

// The corners' offsets in the cell array, for a grid of nx by ny points per slice.
struct CornerSteps {
    std::ptrdiff_t corner[8] = {};

    CornerSteps(int nx, int ny) {
        for (int c = 0; c < 8; ++c) {
            const CornerOffset o = cornerOffsets[c];
            corner[c] = (std::ptrdiff_t(o.z) * ny + o.y) * nx + o.x;
        }
    }
};

template <int Mode>
void sampleRow(const std::vector<Ball>& balls, float y, float z, int count, Cell* out) {
    for (int x = 0; x < count; ++x) {
        float value = 0.0f;
        for (const Ball& ball : balls)
            value += fieldTerm<Mode>(ball, squaredDistance(ball, float(x), y, z));
        out[x].value = value;
    }
}

template <int Mode>
void addNormal(const std::vector<Ball>& balls, const float q[3], float normal[3]) {
    for (const Ball& ball : balls) {
        const float* p = ball.position();
        const float g = normalFactor<Mode>(ball, squaredDistance(ball, q[0], q[1], q[2]));
        normal[0] += g * (q[0] - p[0]);
        normal[1] += g * (q[1] - p[1]);
        normal[2] += g * (q[2] - p[2]);
    }
}

using RowSampler = void (*)(const std::vector<Ball>&, float, float, int, Cell*);
using NormalAdder = void (*)(const std::vector<Ball>&, const float*, float*);

// Modes outside 0 to 3 sample as mode 0.
int knownMode(int mode) {
    return mode >= 0 && mode <= 3 ? mode : 0;
}

constexpr RowSampler rowSamplers[4] = {sampleRow<0>, sampleRow<1>, sampleRow<2>, sampleRow<3>};
constexpr NormalAdder normalAdders[4] = {addNormal<0>, addNormal<1>, addNormal<2>, addNormal<3>};

// Where along an edge from value a to value b the field meets iso: in [0, 1], 0.5 when the
// division gives no finite number.
float crossing(float iso, float a, float b) {
    const float t = (iso - a) / (b - a);
    if (!std::isfinite(t))
        return 0.5f;
    return std::min(std::max(t, 0.0f), 1.0f);
}

// Per edge of a cube: the marked owned edges of its owner that come before its vertex, and
// whether its owner lies in the slice below.
struct EdgeOwnership {
    std::uint16_t before[12] = {};
    bool below[12] = {};
};

constexpr EdgeOwnership makeEdgeOwnership() {
    EdgeOwnership ownership;
    for (int e = 0; e < 12; ++e) {
        ownership.before[e] = ownedBefore[edgeAxis(e)];
        ownership.below[e] = ownerOffset(e).z < 0;
    }
    return ownership;
}

constexpr EdgeOwnership edgeOwnership = makeEdgeOwnership();

template <bool Negative>
std::uint8_t cubeIndexAt(const Cell* cell, const CornerSteps& steps, float iso) {
    unsigned index = 0;
    for (int c = 0; c < 8; ++c) {
        const float v = cell[steps.corner[c]].value;
        // Strict comparisons: a NaN is outside either surface.
        const bool inside = Negative ? v < iso : v > iso;
        index |= unsigned(inside) << c;
    }
    return std::uint8_t(index);
}

template <bool Negative>
std::uint32_t classifyRange(Cell* cells, const CornerSteps& steps, int nx, int ny, SlabRange range,
                            float iso) {
    std::uint32_t count = 0;
    for (int z = range.start; z < range.end; ++z) {
        for (int y = 0; y < ny - 1; ++y) {
            Cell* cell = cells + (std::ptrdiff_t(z) * ny + y) * nx;
            for (int x = 0; x < nx - 1; ++x, ++cell) {
                const std::uint8_t index = cubeIndexAt<Negative>(cell, steps, iso);
                cell->cubeIndex = index;
                cell->firstVertex = count;
                count += bitCount(cubeCases.edgeMasks[index] & ownedMask);
            }
        }
    }
    return count;
}

} // namespace

void Field::evaluateSlab(int slab, int slabCount) {
    const SlabRange range = slabRange(slab, slabCount);
    const RowSampler sampler = rowSamplers[knownMode(mode_)];
    for (int z = range.start; z < range.end; ++z) {
        for (int y = 0; y < ny_ - 1; ++y)
            sampler(balls_, float(y), float(z), nx_ - 1, &cells_[cellIndex(1, y + 1, z + 1)]);
    }
}

std::uint32_t Field::classifySlab(int slab, int slabCount, float iso, bool negative) {
    const SlabRange range = slabRange(slab, slabCount);
    const CornerSteps steps(nx_, ny_);
    return negative ? classifyRange<true>(cells_.data(), steps, nx_, ny_, range, iso)
                    : classifyRange<false>(cells_.data(), steps, nx_, ny_, range, iso);
}

std::uint32_t Field::countIndices(int slab, int slabCount) const {
    const SlabRange range = slabRange(slab, slabCount);
    std::uint32_t count = 0;
    for (int z = std::max(1, range.start); z < range.end; ++z) {
        for (int y = 1; y < ny_ - 1; ++y) {
            const Cell* cell = &cells_[cellIndex(1, y, z)];
            for (int x = 1; x < nx_ - 1; ++x, ++cell)
                count += cubeCases.rows[cell->cubeIndex].length;
        }
    }
    return count;
}

void Field::polygoniseSlab(int slab, int slabCount, bool negative, std::uint32_t previousBase,
                           std::uint32_t base, float iso, float* vertexOut,
                           std::uint32_t* indexOut) const {
    const SlabRange range = slabRange(slab, slabCount);
    const CornerSteps steps(nx_, ny_);
    const NormalAdder addNormalOf = normalAdders[knownMode(mode_)];
    const float sign = negative ? -1.0f : 1.0f;

    // Vertices: each cell's owned edges in the order of their axes, all from corner 6 (grid
    // point (x, y, z)) down to the edge's other corner.
    for (int z = range.start; z < range.end; ++z) {
        for (int y = 0; y < ny_ - 1; ++y) {
            const Cell* cell = &cells_[cellIndex(0, y, z)];
            for (int x = 0; x < nx_ - 1; ++x, ++cell) {
                const std::uint16_t mask = cubeCases.edgeMasks[cell->cubeIndex];
                if ((mask & ownedMask) == 0)
                    continue;
                const float a = cell[steps.corner[6]].value;
                for (int axis = 0; axis < 3; ++axis) {
                    const int e = ownedEdges[axis];
                    if ((mask & (1u << e)) == 0)
                        continue;
                    const int other =
                        edgeCorners[e][0] == 6 ? edgeCorners[e][1] : edgeCorners[e][0];
                    const float t = crossing(iso, a, cell[steps.corner[other]].value);
                    float q[3] = {float(x), float(y), float(z)};
                    q[axis] -= t;
                    float normal[3] = {0.0f, 0.0f, 0.0f};
                    addNormalOf(balls_, q, normal);
                    vertexOut[0] = q[0];
                    vertexOut[1] = q[1];
                    vertexOut[2] = q[2];
                    vertexOut[3] = sign * normal[0];
                    vertexOut[4] = sign * normal[1];
                    vertexOut[5] = sign * normal[2];
                    vertexOut += 6;
                }
            }
        }
    }

    // Indices: the vertex on edge e is the owner's first vertex plus the owner's marked owned
    // edges before e's axis; owners in the slice below the slab count from the slab below.
    std::ptrdiff_t ownerStep[12] = {};
    for (int e = 0; e < 12; ++e) {
        const CornerOffset o = ownerOffset(e);
        ownerStep[e] = (std::ptrdiff_t(o.z) * ny_ + o.y) * nx_ + o.x;
    }
    const int firstSlice = std::max(1, range.start);
    for (int z = firstSlice; z < range.end; ++z) {
        for (int y = 1; y < ny_ - 1; ++y) {
            const Cell* cell = &cells_[cellIndex(1, y, z)];
            for (int x = 1; x < nx_ - 1; ++x, ++cell) {
                const CubeRow& row = cubeCases.rows[cell->cubeIndex];
                for (int i = 0; i < row.length; ++i) {
                    const int e = row.edges[i];
                    const Cell& owner = cell[ownerStep[e]];
                    const std::uint16_t ownerMask = cubeCases.edgeMasks[owner.cubeIndex];
                    const bool fromBelow = z == firstSlice && edgeOwnership.below[e];
                    *indexOut++ = (fromBelow ? previousBase : base) + owner.firstVertex +
                                  bitCount(ownerMask & edgeOwnership.before[e]);
                }
            }
        }
    }
}

} // namespace Kyed::Effect::MetaBalls
