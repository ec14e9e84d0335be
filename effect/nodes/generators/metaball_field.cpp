#include "effect/nodes/generators/metaball_field.h"

#include "effect/core/util/clip_volume.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect::MetaBalls {

namespace {

// 16 / pi in single precision: a period in radians per squared grid unit becomes a step of the
// 32-entry table.
constexpr float periodToFrequency = 5.092958f;

int gridPoints(int resolution) {
    return resolution >= 2 ? std::min(resolution, Field::maxGridPoints - 1) + 1 : 3;
}

// A job of the given kind for one slab of count; iso and negative count for kinds 2 and 3.
Job slabJob(std::int32_t kind, int slab, int count, float iso = 0.0f, bool negative = false) {
    Job job;
    job.kind = kind;
    job.slab = std::int16_t(slab);
    job.slabCount = std::int16_t(count);
    job.iso = iso;
    job.negative = negative ? 1 : 0;
    return job;
}

// Stores value and says whether it differs from the stored one (a NaN always differs).
bool store(float& stored, float value) {
    const bool changed = !(stored == value);
    stored = value;
    return changed;
}

} // namespace

// ---- Ball ----

void Ball::changed() {
    if (owner_ != nullptr)
        owner_->markStale(Field::allStale);
}

void Ball::setPosition(float x, float y, float z) {
    bool changedAny = store(position_[0], x);
    changedAny = store(position_[1], y) || changedAny;
    changedAny = store(position_[2], z) || changedAny;
    position_[3] = 0.0f;
    if (changedAny)
        changed();
}

void Ball::setMagnitude(float magnitude) {
    if (store(magnitude_, magnitude))
        changed();
}

void Ball::setAttenuation(float attenuation) {
    if (store(attenuation_, attenuation))
        changed();
}

void Ball::setPeriod(float period) {
    if (store(frequency_, std::fabs(period * periodToFrequency)))
        changed();
}

// ---- Field parameters ----

Field::Field() = default;

Field::~Field() {
    MetaBallsPool::shutdown(*this);
}

void Field::setResolution(int x, int y, int z) {
    const int nx = gridPoints(x);
    const int ny = gridPoints(y);
    const int nz = gridPoints(z);
    if (nx == nx_ && ny == ny_ && nz == nz_)
        return;
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    if (hasCells())
        allocateCells();
}

void Field::setMode(int mode) {
    if (mode != mode_)
        markStale(allStale);
    mode_ = mode;
}

void Field::setSize(float size) {
    size_ = std::fabs(size);
}

void Field::setPositiveThreshold(float threshold) {
    if (store(positiveThreshold_, std::fabs(threshold)))
        markStale(positiveStale);
}

void Field::setNegativeThreshold(float threshold) {
    if (store(negativeThreshold_, -std::fabs(threshold)))
        markStale(negativeStale);
}

void Field::addBall(const Ball& ball) {
    balls_.push_back(ball);
    balls_.back().owner_ = this;
    markStale(allStale);
}

float Field::scale() const {
    return size_ / float(std::max({nx_, ny_, nz_}));
}

bool Field::isVisible(const float clip[16]) const {
    const float low[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float high[4] = {float(nx_ - 2), float(ny_ - 2), float(nz_ - 2), 1.0f};
    return Util::boxInClipVolume(low, high, clip);
}

// ---- Samples ----

void Field::allocateCells() {
    const std::size_t count = std::size_t(nx_) * std::size_t(ny_) * (std::size_t(nz_) + 1);
    values_.assign(count, 0.0f);
    samplesFromBalls_ = false;
    cubeIndices_.assign(count, 0);
    firstVertices_.assign(count, 0);
    crossedRows_.assign(std::size_t(ny_) * (std::size_t(nz_) + 1), 0);
    markStale(allStale);
}

void Field::prepareSamples() {
    if (!hasCells())
        allocateCells();
    if ((dirty_ & samplesStale) != 0)
        evaluate();
}

void Field::evaluate() {
    if (!hasCells())
        return;
    // The border: slice 0, row 0 of every later slice and cell 0 of every later row.
    for (std::size_t i = 0; i < cellIndex(0, 0, 1); ++i)
        values_[i] = 0.0f;
    for (int k = 1; k < nz_; ++k) {
        for (int i = 0; i < nx_; ++i)
            values_[cellIndex(i, 0, k)] = 0.0f;
        for (int j = 1; j < ny_; ++j)
            values_[cellIndex(0, j, k)] = 0.0f;
    }
    if (pooled()) {
        const int count = slabCount();
        pool_->run(count, [count](int slab) { return slabJob(1, slab, count); });
    } else {
        evaluateSlab(0, 1);
    }
    dirty_ = std::uint8_t(dirty_ & ~samplesStale);
    samplesFromBalls_ = true;
}

// ---- Surfaces ----

bool Field::pooled() const {
    return pool_ && pool_->workerCount() > 0;
}

int Field::slabCount() const {
    return pooled() ? std::min(pool_->slabLimit(), nz_ - 1) : 1;
}

SlabRange Field::slabRange(int slab, int slabCount) const {
    // Slabs differ by one slice at most: a last slab that took the whole remainder would hold up
    // every phase.
    const std::int64_t slices = nz_ - 1;
    return {int(slab * slices / slabCount), int((slab + 1) * slices / slabCount)};
}

SurfaceCounts Field::countSurface(bool negative, float iso) {
    const int count = slabCount();
    slabCounts_.resize(std::size_t(count));
    if (pooled()) {
        pool_->run(count, [count, negative, iso](int slab) {
            return slabJob(2, slab, count, iso, negative);
        });
        for (int slab = 0; slab < count; ++slab) {
            const JobResult& result = pool_->result(slab);
            slabCounts_[std::size_t(slab)] = {result.vertexCount, result.indexCount};
        }
    } else {
        slabCounts_[0].vertices = classifySlab(0, 1, iso, negative);
        slabCounts_[0].indices = countIndices(0, 1);
    }
    SurfaceCounts total;
    for (const SurfaceCounts& counts : slabCounts_) {
        total.vertices += counts.vertices;
        total.indices += counts.indices;
    }
    return total;
}

void Field::fillSurface(bool negative, float iso, float* vertices, std::uint32_t* indices) {
    if (!pooled()) {
        polygoniseSlab(0, 1, negative, 0, 0, iso, vertices, indices);
        return;
    }
    // Every slab starts where the ones below it end.
    const int count = int(slabCounts_.size());
    pool_->run(count, [&](int slab) {
        SurfaceCounts below;
        std::uint64_t previousBase = 0;
        for (int i = 0; i < slab; ++i) {
            previousBase = below.vertices;
            below.vertices += slabCounts_[std::size_t(i)].vertices;
            below.indices += slabCounts_[std::size_t(i)].indices;
        }
        Job job = slabJob(3, slab, count, iso, negative);
        job.previousBase = std::uint32_t(previousBase);
        job.base = std::uint32_t(below.vertices);
        job.vertexOut = vertices + below.vertices * 6;
        job.indexOut = indices + below.indices;
        return job;
    });
}

void Field::release() {
    MetaBallsPool::shutdown(*this);
    positive_ = Surface();
    negative_ = Surface();
    decltype(values_)().swap(values_);
    decltype(cubeIndices_)().swap(cubeIndices_);
    decltype(firstVertices_)().swap(firstVertices_);
    decltype(crossedRows_)().swap(crossedRows_);
}

} // namespace Kyed::Effect::MetaBalls
