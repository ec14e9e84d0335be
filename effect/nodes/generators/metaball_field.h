#pragma once
// Kyed::Effect::MetaBalls::Field: a scalar field summed from balls, sampled on a regular grid and
// cut into up to two triangle meshes with the marching cubes of cube_cases.h: the positive
// surface round the region where the field exceeds the positive threshold, and the negative
// surface round the region where it falls below the negative threshold. Vertices (position and
// normal, 24 bytes) and triangle indices (u32) go straight into mapped GPU buffers.
//
// The work is cut into slabs of grid slices: slab a of b covers the z range [a x per, (a + 1) x
// per), per = (nz - 1) / b, the slabs differing by one slice at most. With a worker pool
// (metaballs_pool.h) of p participants there are min(8 x p, nz - 1) slabs. Counting a surface
// gives each participant a run of them that took about as long as the others' in the last count,
// as a surface costs far more in the slabs it crosses; the participant samples its slabs (when
// the samples are stale), classifies and counts them in one phase, so that its samples stay in
// its core's cache. A slab's lowest cubes reach into the top slice of the slab below: a
// participant that has not just sampled that slab itself samples the slice again into a slice of
// its own rather than wait for it. The fill cuts the slabs anew into runs of about equal output.
// Without a pool the whole grid is slab 0 of 1 on the calling thread. Each slab writes its
// vertices and indices at the offsets the single pass would reach, so the buffers come out the
// same for any slab count and any cut. The slab operations write plain memory only; GL is used by
// the build's mapping and the draws.
//
// Grid coordinates: samples at integer points 0 <= x <= nx - 2 (likewise y, z), nx grid points
// per axis being the resolution + 1. Cell (i, j, k), at index (k x ny + j) x nx + i of the cell
// arrays, holds the sample of grid point (i - 1, j - 1, k - 1); the cells with i, j or k = 0
// form a border held at 0. A cell's value, case and first vertex number are kept in three
// parallel arrays, so that the loops over samples run over contiguous values. A cube's
// vertices on edges 5, 6 and 10 belong to the cube's own cell, every other vertex to a cell below
// it (cube_numbering.h). Cubes on the low faces own vertices but make no triangles, so a surface
// reaching a face of the sampled box is open there.
//
// Main thread only, except for the slab operations, which the pool's workers run while the main
// thread waits for them.

#include "base/block_pool.h"
#include "effect/nodes/generators/metaballs_pool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ky {
class HwBuffer;
class Program;
} // namespace Ky

namespace Kyed::Effect::MetaBalls {

class Field;

// One ball. Its setters mark the owning field stale when a value changes (a NaN always counts as
// a change).
class Ball {
public:
    void setPosition(float x, float y, float z);
    // The effective magnitude (the node passes the signed square of its property).
    void setMagnitude(float magnitude);
    void setAttenuation(float attenuation);
    // Stores abs(period x 16 / pi) as the wave frequency.
    void setPeriod(float period);

    // x, y, z and w (w is 0).
    const float* position() const { return position_; }
    float magnitude() const { return magnitude_; }
    float attenuation() const { return attenuation_; }
    float frequency() const { return frequency_; }

private:
    friend class Field;
    void changed();

    float position_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float magnitude_ = 0.0f;
    float attenuation_ = 0.0f;
    float frequency_ = 0.0f;
    Field* owner_ = nullptr;
};

// The GPU mesh of one surface.
struct Surface {
    std::shared_ptr<Ky::HwBuffer> vertexBuffer;
    std::shared_ptr<Ky::HwBuffer> indexBuffer;
    std::uint32_t indexCount = 0;
};

// The vertex and index counts of one surface.
struct SurfaceCounts {
    std::uint64_t vertices = 0;
    std::uint64_t indices = 0;
};

// The z range [start, end) of a slab.
struct SlabRange {
    int start = 0;
    int end = 0;
};

class Field {
public:
    // Dirty bits.
    static constexpr std::uint8_t samplesStale = 1;
    static constexpr std::uint8_t positiveStale = 2;
    static constexpr std::uint8_t negativeStale = 4;
    static constexpr std::uint8_t allStale = 7;
    // Grid points per axis at most: a resolution above 256 counts as 256.
    static constexpr int maxGridPoints = 257;

    // Resolution 16 x 16 x 16, mode 0, size 1, thresholds 0.5 and -0.5, no balls, no pool.
    Field();
    // Shuts the pool down first, so that no worker outlives the field.
    ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // ---- Parameters: each marks the field stale only when its value changes. ----

    // nx = x + 1 for 2 <= x <= 256, 3 below, 257 above (likewise y, z). Allocated cells are allocated anew for the
    // new size, zeroed, and everything becomes stale; without cells nothing else happens.
    void setResolution(int x, int y, int z);
    // 0 plain falloff, 1 wave, 2 attenuated falloff, 3 attenuated wave.
    void setMode(int mode);
    // Stores the absolute value; only scales the drawing.
    void setSize(float size);
    // Stores the absolute value; the positive surface becomes stale.
    void setPositiveThreshold(float threshold);
    // Stores minus the absolute value; the negative surface becomes stale.
    void setNegativeThreshold(float threshold);
    // Appends a copy owned by this field.
    void addBall(const Ball& ball);

    std::size_t ballCount() const { return balls_.size(); }
    Ball& ball(std::size_t i) { return balls_[i]; }
    const Ball& ball(std::size_t i) const { return balls_[i]; }

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int nz() const { return nz_; }
    int mode() const { return mode_; }
    float size() const { return size_; }
    float positiveThreshold() const { return positiveThreshold_; }
    float negativeThreshold() const { return negativeThreshold_; }
    std::uint8_t dirty() const { return dirty_; }
    MetaBallsPool* pool() const { return pool_.get(); }

    // size / max(nx, ny, nz): the drawing scale of one grid unit.
    float scale() const;
    // Whether the sampled box (0, 0, 0) to (nx - 2, ny - 2, nz - 2) may be visible through the
    // column-major clip matrix.
    bool isVisible(const float clip[16]) const;

    // ---- Samples. ----

    bool hasCells() const { return !values_.empty(); }
    // Allocates zeroed cells when there are none (everything becomes stale), then evaluates the
    // samples when they are stale.
    void prepareSamples();
    // The sample of grid point (x, y, z); the cells must be allocated.
    float sample(int x, int y, int z) const { return values_[cellIndex(x + 1, y + 1, z + 1)]; }
    // Overwrites a sample (for tools and tests that build surfaces from their own samples); the
    // samples then count as no longer the balls' until the next evaluation.
    void setSample(int x, int y, int z, float value) {
        values_[cellIndex(x + 1, y + 1, z + 1)] = value;
        samplesFromBalls_ = false;
    }
    // Samples the field (and clears the border), slab by slab; nothing without cells.
    void evaluate();

    // ---- Surfaces. ----

    // Slabs per participant of a pool: thinner slabs share out a surface that lies in a few of
    // them more evenly.
    static constexpr int slabsPerParticipant = 8;
    // The number of slabs: min(slabsPerParticipant x participants, nz - 1) with a pool that has
    // workers, else 1.
    int slabCount() const;
    SlabRange slabRange(int slab, int slabCount) const;
    // Allocates the cells when there are none and samples the field when the samples are stale
    // (in the same phase), then classifies every cube against iso and counts the surface's
    // vertices and indices, keeping the per-slab counts for fillSurface.
    SurfaceCounts countSurface(bool negative, float iso);
    // Writes the counted surface: vertices (6 floats each) and indices, as many as countSurface
    // gave; must follow countSurface with the same arguments.
    void fillSurface(bool negative, float iso, float* vertices, std::uint32_t* indices);

    // Brings the surface up to date and draws it with the current program, whose attribute table
    // is fed vertex positions and normals; nothing without balls.
    void drawPositive(const std::shared_ptr<Ky::Program>& program);
    void drawNegative(const std::shared_ptr<Ky::Program>& program);
    const Surface& positiveSurface() const { return positive_; }
    // How many times a draw has built a surface anew (either surface), for inspection.
    std::uint64_t surfaceBuilds() const { return surfaceBuilds_; }
    const Surface& negativeSurface() const { return negative_; }

    // Shuts the pool down, drops the GPU buffers and frees the cells; the balls stay.
    void release();

    // ---- Slab operations (run by the pool's workers, or on the calling thread). ----

    // Samples grid points (x, y, z) for z in [start, end), clearing the border cells of their
    // slices (and the whole slice below the grid when start is 0).
    void evaluateSlices(int start, int end);
    // Writes the cell slice of grid points (x, y, z), with its border, to cells (nx x ny).
    void sampleSlice(int z, float* cells) const;
    // Stores each cube's case and its owned vertices' first number; returns the slab's vertex
    // count. A corner is inside when its value is above iso (below for the negative surface).
    // below, when given, holds the cell slice below the slab's first grid slice in place of the
    // field's own.
    std::uint32_t classifySlab(int slab, int slabCount, float iso, bool negative,
                               const float* below = nullptr);
    // The number of indices the slab's cubes make (after classifySlab).
    std::uint32_t countIndices(int slab, int slabCount) const;
    // Writes the slab's vertices from vertexOut and its indices from indexOut. base is the
    // number of the slab's first vertex, previousBase that of the slab below.
    void polygoniseSlab(int slab, int slabCount, bool negative, std::uint32_t previousBase,
                        std::uint32_t base, float iso, float* vertexOut,
                        std::uint32_t* indexOut) const;

private:
    friend class Ball;
    friend class Kyed::Effect::MetaBallsPool;

    std::size_t rowIndex(int j, int k) const {
        return std::size_t(k) * std::size_t(ny_) + std::size_t(j);
    }
    std::size_t cellIndex(int i, int j, int k) const {
        return (std::size_t(k) * std::size_t(ny_) + std::size_t(j)) * std::size_t(nx_) +
               std::size_t(i);
    }
    void allocateCells();
    void markStale(std::uint8_t bits) { dirty_ = std::uint8_t(dirty_ | bits); }
    bool pooled() const;
    // Cuts the slabs into runs of about equal cost (slab), one per participant, into split_.
    template <class Cost> void splitByCost(Cost&& cost);
    // Where slabTimes_ keeps the time of slab in a count that samples (evaluating) or not.
    std::size_t timeIndex(bool evaluating, int slab) const {
        return std::size_t(slab) * 2 + (evaluating ? 1 : 0);
    }
    // A pooled countSurface's work on one slab, sampling it first when evaluating.
    void countSlab(int participant, int slab, bool following, bool evaluating, bool negative,
                   float iso);
    void drawSurface(Surface& surface, std::uint8_t staleBit, bool negative, float iso,
                     const std::shared_ptr<Ky::Program>& program);
    // The vertex and index counts that no surface of the grid exceeds.
    SurfaceCounts largestSurface() const;
    // Counts the surface and writes it into its buffers (made or grown as needed); false when a
    // buffer could not be made or mapped, which leaves the surface with 0 indices.
    bool buildSurface(Surface& surface, bool negative, float iso);

    std::unique_ptr<MetaBallsPool> pool_;
    int nx_ = 17;
    int ny_ = 17;
    int nz_ = 17;
    int mode_ = 0;
    float size_ = 1.0f;
    float positiveThreshold_ = 0.5f;
    float negativeThreshold_ = -0.5f;
    // The cells: nx x ny x (nz + 1) each once allocated, else empty. values_ holds the sampled
    // field, cubeIndices_ the case of the cube whose lowest corner the cell is (for the surface
    // last classified), firstVertices_ the slab-relative number of the first vertex it owns.
    // crossedRows_ tells, per row of cells (y, z), whether any of its cubes is crossed by the
    // surface; the cases and first vertices of the other rows are not written, and nothing reads
    // them: every cube that makes triangles, and every owner of one of their vertices, is crossed.
    // They come from the block pools: a field released and used again takes nothing from the heap.
    Kyen::PooledVector<float> values_;
    Kyen::PooledVector<std::uint8_t> cubeIndices_;
    Kyen::PooledVector<std::uint32_t> firstVertices_;
    Kyen::PooledVector<std::uint8_t> crossedRows_;
    std::vector<Ball> balls_;
    Surface positive_;
    Surface negative_;
    std::uint8_t dirty_ = 0;
    // Whether the samples are the balls' own (evaluated, not overwritten since), so that a
    // classification may pass over rows by the balls' bounds of them.
    bool samplesFromBalls_ = false;
    std::uint64_t surfaceBuilds_ = 0;
    // Vertex and index counts per slab of the last countSurface, and per slab the counts of the
    // slabs below it (made by fillSurface).
    std::vector<SurfaceCounts> slabCounts_;
    std::vector<SurfaceCounts> slabStarts_;
    // The nanoseconds the last pooled count spent on each slab, of a count that found the
    // samples up to date and of one that sampled the field first (see timeIndex).
    std::vector<std::uint32_t> slabTimes_;
    // The slabs of participant p in a pooled phase: [split_[p], split_[p + 1]).
    std::vector<int> split_;
    // One cell slice per participant of the pool, for the slice below a slab it classifies.
    Kyen::PooledVector<float> belowSlices_;
};

} // namespace Kyed::Effect::MetaBalls
