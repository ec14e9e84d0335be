// The slab operations of the metaball field: sampling, classifying and counting, and writing the
// vertices and indices of one slab of grid slices. They touch only the field's cells and the
// output memory they are given, so several slabs can run at once on the pool's workers.
//
// The loops run over whole rows of contiguous values so that the compiler can vectorise them:
// the field is summed ball by ball into a row, and a cube's case is put together from the inside
// bits of the two columns of four samples at its x and x + 1.

#include "base/cpu_features.h"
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

// The vertices a cell of the given case owns.
std::uint32_t ownedVertices(std::uint8_t cubeIndex) {
    const std::uint32_t mask = cubeCases.edgeMasks[cubeIndex];
    return ((mask >> ownedEdges[0]) & 1u) + ((mask >> ownedEdges[1]) & 1u) +
           ((mask >> ownedEdges[2]) & 1u);
}

// A column is the four samples at one x of a cube's two rows and two slices: bit dy + 2 dz is
// set when the sample at (dy, dz) is inside. The case of a cube is made of the column at its x
// (low four bits of the key) and at x + 1 (high four bits).
struct ColumnCases {
    std::uint8_t caseOf[256] = {};
};

constexpr ColumnCases makeColumnCases() {
    ColumnCases table;
    for (int key = 0; key < 256; ++key) {
        int cubeIndex = 0;
        for (int c = 0; c < 8; ++c) {
            const CornerOffset o = cornerOffsets[c];
            const int column = o.x == 0 ? key & 15 : key >> 4;
            if (((column >> (o.y + 2 * o.z)) & 1) != 0)
                cubeIndex |= 1 << c;
        }
        table.caseOf[key] = std::uint8_t(cubeIndex);
    }
    return table;
}

constexpr ColumnCases columnCases = makeColumnCases();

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

// The offset in the cell arrays of a cell at (dx, dy, dz) from another.
std::ptrdiff_t step(const CornerOffset& o, int nx, int ny) {
    return (std::ptrdiff_t(o.z) * ny + o.y) * nx + o.x;
}

// The x coordinates of a row's samples as floats, read like any other array by the row loops.
struct RowCoordinates {
    float x[Field::maxGridPoints] = {};
};

constexpr RowCoordinates makeRowCoordinates() {
    RowCoordinates coordinates;
    for (int x = 0; x < Field::maxGridPoints; ++x)
        coordinates.x[x] = float(x);
    return coordinates;
}

constexpr RowCoordinates rowCoordinates = makeRowCoordinates();

#if KY_X86_DISPATCH
// Inlined into the AVX2 row sampler as well, whose loops then run on eight samples at a time.
#define KY_ROW_INLINE inline __attribute__((always_inline))
#else
#define KY_ROW_INLINE inline
#endif

// Adds one ball's terms to the count samples of row (y, z), or stores them (added to 0) for the
// first ball: one loop over contiguous samples per ball, so each sample gets its terms in ball
// order. Guarded adds nothing where the denominator is 0; unguarded is for balls whose
// denominator never is (every mode but the attenuated ones, and those with a attenuation that is
// not negative), where the loop is the plain sum the compiler vectorises.
template <int Mode, bool First, bool Guarded>
KY_ROW_INLINE void addBallTerms(const BallTerms& ball, float dy2, float dz2, int count,
                                float* __restrict row) {
    const float* __restrict xs = rowCoordinates.x;
    const float magnitude = ball.magnitude;
    const float attenuation = ball.attenuation;
    const float bx = ball.x;
    for (int x = 0; x < count; ++x) {
        const float dx = xs[x] - bx;
        const float d2 = dx * dx + dy2 + dz2;
        const float previous = First ? 0.0f : row[x];
        if (Guarded || Mode == 1 || Mode == 3) {
            row[x] = previous + fieldTerm<Mode>(ball, d2);
        } else {
            const float denominator = Mode == 2 ? attenuation * d2 + 1.0f : d2 + 1.0f;
            row[x] = previous + magnitude / denominator;
        }
    }
}

template <int Mode, bool First>
KY_ROW_INLINE void addBall(const Ball& ball, float y, float z, int count, float* row) {
    const BallTerms terms(ball);
    const float dy2 = (y - terms.y) * (y - terms.y);
    const float dz2 = (z - terms.z) * (z - terms.z);
    // d2 is never negative: only a negative attenuation makes a denominator of 0.
    if (Mode >= 2 && !(terms.attenuation >= 0.0f))
        addBallTerms<Mode, First, true>(terms, dy2, dz2, count, row);
    else
        addBallTerms<Mode, First, false>(terms, dy2, dz2, count, row);
}

// Sums the field into the count samples of row (y, z), ball after ball.
template <int Mode>
KY_ROW_INLINE void sumRow(const std::vector<Ball>& balls, float y, float z, int count, float* row) {
    if (balls.empty()) {
        std::fill(row, row + count, 0.0f);
        return;
    }
    addBall<Mode, true>(balls[0], y, z, count, row);
    for (std::size_t b = 1; b < balls.size(); ++b)
        addBall<Mode, false>(balls[b], y, z, count, row);
}

#if KY_X86_DISPATCH
// The same sums eight samples at a time where the processor has AVX2. Each sample goes through
// the same IEEE operations in the same order (no fused multiply-add is enabled), so the bytes
// are those of the plain build.
template <int Mode>
__attribute__((target("avx2"))) void sumRowAvx2(const std::vector<Ball>& balls, float y, float z,
                                                int count, float* row) {
    sumRow<Mode>(balls, y, z, count, row);
}
#endif

template <int Mode>
void sampleRow(const std::vector<Ball>& balls, float y, float z, int count, float* row) {
#if KY_X86_DISPATCH
    if (Kyen::hasAvx2()) {
        sumRowAvx2<Mode>(balls, y, z, count, row);
        return;
    }
#endif
    sumRow<Mode>(balls, y, z, count, row);
}

template <int Mode>
void addNormal(const std::vector<Ball>& balls, const float q[3], float normal[3]) {
    for (const Ball& ball : balls) {
        const BallTerms terms(ball);
        const float dx = q[0] - terms.x;
        const float dy = q[1] - terms.y;
        const float dz = q[2] - terms.z;
        const float g = normalFactor<Mode>(terms, dx * dx + dy * dy + dz * dz);
        normal[0] += g * dx;
        normal[1] += g * dy;
        normal[2] += g * dz;
    }
}

using RowSampler = void (*)(const std::vector<Ball>&, float, float, int, float*);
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

// Strict comparisons: a NaN is outside either surface.
template <bool Negative> std::uint8_t isInside(float value, float iso) {
    return Negative ? std::uint8_t(value < iso) : std::uint8_t(value > iso);
}

// The cell arrays a classification writes.
struct Classification {
    std::uint8_t* cubeIndices;
    std::uint32_t* firstVertices;
    std::uint8_t* crossedRows;
};

// The inside bits of the samples of row y in slices z (bit 0) and z + 1 (bit 2), the half of a
// column that one row gives.
template <bool Negative>
void insidePairs(const float* low, const float* high, int nx, float iso, std::uint8_t* pairs) {
    for (int x = 0; x < nx; ++x)
        pairs[x] =
            std::uint8_t(isInside<Negative>(low[x], iso) | isInside<Negative>(high[x], iso) << 2);
}

// Bounds of the samples of every row of a slice, to tell rows that hold no inside sample without
// reading them. For the positive surface the bound of row y is the sum, in ball order from 0, of
// the terms m / (d2 + 1) (mode 0) or m / (A d2 + 1) (mode 2) of the balls with m > 0 at d2 =
// dy^2 + dz^2, the row's nearest approach to each ball; for the negative surface the same over
// the balls with m < 0. Each rounded step of the evaluation is monotonic in its operands, and a
// sample's d2 is never below the row's, so no sample of the row exceeds its bound (or falls below
// it): not even by rounding. Kept to the modes whose terms fall with distance and keep their
// sign: mode 0, and mode 2 while no attenuation is negative.
class RowBounds {
public:
    RowBounds(const std::vector<Ball>& balls, int mode, bool usable) : balls_(balls), mode_(mode) {
        usable_ = usable && (mode == 0 || mode == 2);
        for (const Ball& ball : balls) {
            if (mode == 2 && !(ball.attenuation() >= 0.0f))
                usable_ = false;
        }
    }
    bool usable() const { return usable_; }

    // The bounds of the rows of cell slice k into bound[0 .. ny - 1]: 0 for the border rows.
    template <bool Negative> void slice(int k, int ny, float* bound) const {
        std::fill(bound, bound + ny, 0.0f);
        if (k == 0)
            return;
        const float z = float(k - 1);
        float* __restrict rows = bound + 1;
        const float* __restrict ys = rowCoordinates.x;
        for (const Ball& ball : balls_) {
            const BallTerms terms(ball);
            if (!(Negative ? terms.magnitude < 0.0f : terms.magnitude > 0.0f))
                continue;
            const float dz2 = (z - terms.z) * (z - terms.z);
            const float attenuation = mode_ == 2 ? terms.attenuation : 1.0f;
            for (int y = 0; y < ny - 1; ++y) {
                const float dy = ys[y] - terms.y;
                const float d2 = dy * dy + dz2;
                // Mode 0 as A = 1: 1 x d2 is d2 exactly.
                rows[y] = rows[y] + terms.magnitude / (attenuation * d2 + 1.0f);
            }
        }
    }

private:
    const std::vector<Ball>& balls_;
    int mode_;
    bool usable_ = false;
};

// Whether no sample of a row whose bound is given can be inside; the border's zeros never are.
template <bool Negative> bool noneInside(float bound, float iso) {
    return Negative ? bound >= iso && !(0.0f < iso) : bound <= iso && !(0.0f > iso);
}

// The cell slices a classification reads: the field's values, with the slice below the range
// taken from below when that is given.
struct SliceSource {
    const float* values;
    const float* below;

    const float* slice(int k, SlabRange range, std::size_t size) const {
        return k == range.start && below != nullptr ? below : values + std::size_t(k) * size;
    }
};

template <bool Negative>
std::uint32_t classifyRange(const SliceSource& values, const Classification& out, int nx, int ny,
                            SlabRange range, float iso, const RowBounds& bounds) {
    const std::size_t slice = std::size_t(nx) * std::size_t(ny);
    std::uint8_t pairs[2][Field::maxGridPoints];
    std::uint8_t columns[Field::maxGridPoints];
    // The row bounds of the slices z and z + 1 (set apart when the bounds are not usable).
    float rowBounds[2][Field::maxGridPoints];
    const bool bounded = bounds.usable();
    if (bounded)
        bounds.slice<Negative>(range.start, ny, rowBounds[range.start & 1]);
    std::uint32_t count = 0;
    for (int z = range.start; z < range.end; ++z) {
        const float* low = rowBounds[z & 1];
        const float* high = rowBounds[(z + 1) & 1];
        if (bounded)
            bounds.slice<Negative>(z + 1, ny, rowBounds[(z + 1) & 1]);
        const float* lowSlice = values.slice(z, range, slice);
        const float* highSlice = values.slice(z + 1, range, slice);
        // Whether pairs holds row y's inside bits (rows skipped by their bounds leave it stale).
        bool belowKnown = false;
        for (int y = 0; y < ny - 1; ++y) {
            const std::size_t rowNumber = std::size_t(z) * std::size_t(ny) + std::size_t(y);
            if (bounded && noneInside<Negative>(low[y], iso) &&
                noneInside<Negative>(low[y + 1], iso) && noneInside<Negative>(high[y], iso) &&
                noneInside<Negative>(high[y + 1], iso)) {
                out.crossedRows[rowNumber] = 0;
                belowKnown = false;
                continue;
            }
            std::uint8_t* below = pairs[y & 1];
            std::uint8_t* above = pairs[(y + 1) & 1];
            if (!belowKnown) {
                const std::size_t row = std::size_t(y) * std::size_t(nx);
                insidePairs<Negative>(lowSlice + row, highSlice + row, nx, iso, below);
            }
            const std::size_t next = std::size_t(y + 1) * std::size_t(nx);
            insidePairs<Negative>(lowSlice + next, highSlice + next, nx, iso, above);
            belowKnown = true;
            unsigned any = 0;
            unsigned all = 15;
            for (int x = 0; x < nx; ++x) {
                const unsigned column = unsigned(below[x]) | unsigned(above[x]) << 1;
                columns[x] = std::uint8_t(column);
                any |= column;
                all &= column;
            }
            // All columns outside, or all inside: no cube of the row is crossed.
            const bool crossed = any != 0 && all != 15;
            out.crossedRows[rowNumber] = crossed ? 1 : 0;
            if (!crossed)
                continue;
            const std::size_t row = rowNumber * std::size_t(nx);
            for (int x = 0; x < nx - 1; ++x) {
                const std::uint8_t cubeIndex = columnCases.caseOf[columns[x] | columns[x + 1] << 4];
                out.cubeIndices[row + std::size_t(x)] = cubeIndex;
                out.firstVertices[row + std::size_t(x)] = count;
                count += ownedVertices(cubeIndex);
            }
        }
    }
    return count;
}

} // namespace

void Field::sampleSlice(int z, float* cells) const {
    const RowSampler sampler = rowSamplers[knownMode(mode_)];
    std::fill(cells, cells + nx_, 0.0f);
    for (int y = 0; y < ny_ - 1; ++y) {
        float* row = cells + std::size_t(y + 1) * std::size_t(nx_);
        row[0] = 0.0f;
        sampler(balls_, float(y), float(z), nx_ - 1, row + 1);
    }
}

void Field::evaluateSlices(int start, int end) {
    if (start == 0)
        std::fill(&values_[0], &values_[cellIndex(0, 0, 1)], 0.0f);
    for (int z = start; z < end; ++z)
        sampleSlice(z, &values_[cellIndex(0, 0, z + 1)]);
}

std::uint32_t Field::classifySlab(int slab, int slabCount, float iso, bool negative,
                                  const float* below) {
    const SlabRange range = slabRange(slab, slabCount);
    const Classification out = {cubeIndices_.data(), firstVertices_.data(), crossedRows_.data()};
    const SliceSource values = {values_.data(), below};
    // The bounds hold for samples the balls gave, as they are now.
    const RowBounds bounds(balls_, mode_, samplesFromBalls_ && (dirty_ & samplesStale) == 0);
    return negative ? classifyRange<true>(values, out, nx_, ny_, range, iso, bounds)
                    : classifyRange<false>(values, out, nx_, ny_, range, iso, bounds);
}

std::uint32_t Field::countIndices(int slab, int slabCount) const {
    const SlabRange range = slabRange(slab, slabCount);
    std::uint32_t count = 0;
    for (int z = std::max(1, range.start); z < range.end; ++z) {
        for (int y = 1; y < ny_ - 1; ++y) {
            if (crossedRows_[rowIndex(y, z)] == 0)
                continue;
            const std::uint8_t* cubeIndex = &cubeIndices_[cellIndex(1, y, z)];
            for (int x = 1; x < nx_ - 1; ++x)
                count += cubeCases.rows[*cubeIndex++].length;
        }
    }
    return count;
}

void Field::polygoniseSlab(int slab, int slabCount, bool negative, std::uint32_t previousBase,
                           std::uint32_t base, float iso, float* vertexOut,
                           std::uint32_t* indexOut) const {
    const SlabRange range = slabRange(slab, slabCount);
    const NormalAdder addNormalOf = normalAdders[knownMode(mode_)];
    const float sign = negative ? -1.0f : 1.0f;

    // Vertices: each cell's owned edges in the order of their axes, all from corner 6 (grid
    // point (x, y, z)) down to the edge's other corner.
    std::ptrdiff_t ownedOther[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint8_t* corners = edgeCorners[ownedEdges[axis]];
        ownedOther[axis] = step(cornerOffsets[corners[0] == 6 ? corners[1] : corners[0]], nx_, ny_);
    }
    const std::ptrdiff_t toCorner6 = step(cornerOffsets[6], nx_, ny_);
    for (int z = range.start; z < range.end; ++z) {
        for (int y = 0; y < ny_ - 1; ++y) {
            if (crossedRows_[rowIndex(y, z)] == 0)
                continue;
            const std::size_t row = cellIndex(0, y, z);
            for (int x = 0; x < nx_ - 1; ++x) {
                const std::uint16_t mask = cubeCases.edgeMasks[cubeIndices_[row + std::size_t(x)]];
                if ((mask & ownedMask) == 0)
                    continue;
                const float* cell = &values_[row + std::size_t(x)];
                const float a = cell[toCorner6];
                for (int axis = 0; axis < 3; ++axis) {
                    if ((mask & ownedBit(axis)) == 0)
                        continue;
                    float q[3] = {float(x), float(y), float(z)};
                    q[axis] -= crossing(iso, a, cell[ownedOther[axis]]);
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
    for (int e = 0; e < 12; ++e)
        ownerStep[e] = step(ownerOffset(e), nx_, ny_);
    const int firstSlice = std::max(1, range.start);
    for (int z = firstSlice; z < range.end; ++z) {
        for (int y = 1; y < ny_ - 1; ++y) {
            if (crossedRows_[rowIndex(y, z)] == 0)
                continue;
            const std::size_t row = cellIndex(0, y, z);
            for (int x = 1; x < nx_ - 1; ++x) {
                const std::size_t cell = row + std::size_t(x);
                const CubeRow& cubeRow = cubeCases.rows[cubeIndices_[cell]];
                for (int i = 0; i < cubeRow.length; ++i) {
                    const int e = cubeRow.edges[i];
                    const std::size_t owner = std::size_t(std::ptrdiff_t(cell) + ownerStep[e]);
                    const std::uint16_t ownerMask = cubeCases.edgeMasks[cubeIndices_[owner]];
                    const bool fromBelow = z == firstSlice && edgeOwnership.below[e];
                    *indexOut++ = (fromBelow ? previousBase : base) + firstVertices_[owner] +
                                  bitCount(ownerMask & edgeOwnership.before[e]);
                }
            }
        }
    }
}

} // namespace Kyed::Effect::MetaBalls
