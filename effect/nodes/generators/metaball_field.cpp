/*
 * Keeps the grid of samples and divides the work of turning balls into triangle meshes among
 * worker threads. Changing a ball, the mode or a threshold only stores the value and sets stale
 * bits; sampling waits for prepareSamples, evaluate or countSurface. countSurface must come before
 * fillSurface, because it leaves the per-slab counts from which the fill works out where each slab
 * writes. Sampling, counting and filling each rewrite split_ for their own costs, so one phase has
 * to end before the next begins.
 */
#include "effect/nodes/generators/metaball_field.h"

#include "effect/core/util/clip_volume.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Kyed::Effect::MetaBalls {

namespace {

// 16 / pi in single precision: a period in radians per squared grid unit becomes a step of the
// 32-entry table.
constexpr float periodToFrequency = 5.092958f;

// A resolution of 16 gives 17 points, 300 is cut to 256 and gives 257, and 1, 0 or a negative
// number gives 3. The grid therefore has at least two slices to cut into slabs.
int gridPoints(int resolution) {
    return resolution >= 2 ? std::min(resolution, Field::maxGridPoints - 1) + 1 : 3;
}

// The cost of filling a slab: a vertex (its crossing and normal) costs about four indices.
std::uint64_t fillCost(const SurfaceCounts& counts) {
    return 4 * counts.vertices + counts.indices;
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
    // A ball has no owner until addBall stores its copy, so setters on a free-standing ball only
    // change its values.
    if (owner_ != nullptr)
        owner_->markStale(Field::allStale);
}

void Ball::setPosition(float x, float y, float z) {
    bool changedAny = store(position_[0], x);
    // store stands left of the || so that it runs even when an earlier coordinate has changed; the
    // other way round, short-circuiting would leave y or z at its old value.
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
    // A period of 2 is stored as about 10.186. Since the sign is dropped before the comparison,
    // changing 2 to -2 marks nothing stale.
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
    // The new sizes are stored first because allocateCells computes its array lengths from them.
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
    // The owner is set on the stored copy, not on the caller's ball. Growing the vector may move
    // the balls, so references obtained from ball() must not be kept across this call.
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
    // With the default 17 points per axis this is 17 x 17 x 18 = 5202 cells.
    const std::size_t count = std::size_t(nx_) * std::size_t(ny_) * (std::size_t(nz_) + 1);
    values_.assign(count, 0.0f);
    samplesFromBalls_ = false;
    cubeIndices_.assign(count, 0);
    firstVertices_.assign(count, 0);
    crossedRows_.assign(std::size_t(ny_) * (std::size_t(nz_) + 1), 0);
    markStale(allStale);
}

void Field::prepareSamples() {
    // Allocation marks everything stale, so new cells are always sampled by the check that
    // follows.
    if (!hasCells())
        allocateCells();
    if ((dirty_ & samplesStale) != 0)
        evaluate();
}

void Field::evaluate() {
    if (!hasCells())
        return;
    if (pooled()) {
        // Sampling costs the same in every slab.
        splitByCost([](int) { return 1ull; });
        const int count = slabCount();
        auto task = [this, count](int, int slab, bool) {
            const SlabRange range = slabRange(slab, count);
            evaluateSlices(range.start, range.end);
        };
        pool_->run(split_.data(), task);
    } else {
        evaluateSlices(0, nz_ - 1);
    }
    // Only the sample bit is cleared; the surface bits stay set, as the meshes still have to be
    // rebuilt from the new samples.
    dirty_ = std::uint8_t(dirty_ & ~samplesStale);
    samplesFromBalls_ = true;
}

// ---- Surfaces ----

bool Field::pooled() const {
    return pool_ && pool_->workerCount() > 0;
}

int Field::slabCount() const {
    // With 4 participants and nz = 17 this is min(32, 16) = 16 slabs, one slice each.
    return pooled() ? std::min(slabsPerParticipant * pool_->participants(), nz_ - 1) : 1;
}

SlabRange Field::slabRange(int slab, int slabCount) const {
    // Slabs differ by one slice at most: a last slab that took the whole remainder would hold up
    // every phase.
    const std::int64_t slices = nz_ - 1;
    // 16 slices in 5 slabs start at 0, 3, 6, 9 and 12, so the last slab has 4 slices and the
    // others 3. Each end is computed like the next start, which leaves neither gaps nor overlaps.
    return {int(slab * slices / slabCount), int((slab + 1) * slices / slabCount)};
}

// Needs a pool. cost is called twice for a slab, once for the total and once for the cut, so it
// must give the same answer both times.
template <class Cost> void Field::splitByCost(Cost&& cost) {
    const int participants = pool_->participants();
    const int count = slabCount();
    std::uint64_t total = 0;
    for (int slab = 0; slab < count; ++slab)
        total += cost(slab);
    split_.resize(std::size_t(participants) + 1);
    split_[0] = 0;
    int part = 1;
    std::uint64_t before = 0;
    for (int slab = 0; slab < count && part < participants; ++slab) {
        // A run ends before the first slab whose middle lies past the run's share.
        const std::uint64_t slabCost = cost(slab);
        // The test is before + slabCost / 2 >= part * total / participants, multiplied out to stay
        // in integers. Costs 1, 1, 6 for two participants total 8: the middle of slab 2 is 2 + 3 =
        // 5, past the share of 4, so the runs are [0, 2) and [2, 3). One costly slab may end
        // several runs, leaving some of them empty.
        while (part < participants && (2 * before + slabCost) * std::uint64_t(participants) >=
                                          2 * std::uint64_t(part) * total)
            split_[std::size_t(part++)] = slab;
        before += slabCost;
    }
    // Runs not yet ended stop at the last slab, and the final entry is always count, so the runs
    // together cover every slab.
    while (part <= participants)
        split_[std::size_t(part++)] = count;
}

void Field::countSlab(int participant, int slab, bool following, bool evaluating, bool negative,
                      float iso) {
    const auto start = std::chrono::steady_clock::now();
    const int count = slabCount();
    const SlabRange range = slabRange(slab, count);
    const float* below = nullptr;
    if (evaluating) {
        evaluateSlices(range.start, range.end);
        // The slab below may not be sampled yet, unless this thread has just done it.
        if (!following && range.start > 0) {
            float* slice = &belowSlices_[std::size_t(participant) * std::size_t(nx_) *
                                         std::size_t(ny_)];
            sampleSlice(range.start - 1, slice);
            below = slice;
        }
    }
    const std::uint32_t vertices = classifySlab(slab, count, iso, negative, below);
    slabCounts_[std::size_t(slab)] = {vertices, countIndices(slab, count)};
    const auto time = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    // The time is capped at about 4.29 seconds, the most that 32 bits of nanoseconds hold, so a
    // long stall cannot wrap round to a small cost.
    slabTimes_[timeIndex(evaluating, slab)] =
        std::uint32_t(std::min<std::int64_t>(time.count(), UINT32_MAX));
}

SurfaceCounts Field::countSurface(bool negative, float iso) {
    if (!hasCells())
        allocateCells();
    // Set before the samples are taken: the classification reads them as they will be.
    const bool evaluating = (dirty_ & samplesStale) != 0;
    if (evaluating) {
        dirty_ = std::uint8_t(dirty_ & ~samplesStale);
        // This lets the classification pass over rows by the balls' bounds, so it must be set
        // before any slab is classified.
        samplesFromBalls_ = true;
    }
    const int count = slabCount();
    slabCounts_.resize(std::size_t(count));
    if (pooled()) {
        // Each participant gets a slice of nx x ny cells of its own, allocated before the run
        // because the workers only index into the array.
        const std::size_t slices = std::size_t(pool_->participants()) * std::size_t(nx_) *
                                   std::size_t(ny_);
        if (evaluating && belowSlices_.size() != slices)
            belowSlices_.assign(slices, 0.0f);
        // Runs of about equal time, as the last count of its kind took (a count not yet timed
        // finds 0 for every slab and cuts them evenly).
        if (slabTimes_.size() != 2 * std::size_t(count))
            slabTimes_.assign(2 * std::size_t(count), 0);
        splitByCost([this, evaluating](int slab) {
            // The added 1 keeps the total above zero. With a total of 0 the test in splitByCost
            // would hold at slab 0 for every part, and the last participant would get all the
            // slabs.
            return slabTimes_[timeIndex(evaluating, slab)] + 1ull;
        });
        auto task = [this, evaluating, negative, iso](int participant, int slab, bool following) {
            countSlab(participant, slab, following, evaluating, negative, iso);
        };
        pool_->run(split_.data(), task);
    } else {
        if (evaluating)
            evaluateSlices(0, nz_ - 1);
        // The classification comes first because countIndices reads the cases it stores.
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
    slabStarts_.resize(std::size_t(count));
    SurfaceCounts below;
    for (int slab = 0; slab < count; ++slab) {
        // Slabs with 10, 20 and 5 vertices start at vertices 0, 10 and 30.
        slabStarts_[std::size_t(slab)] = below;
        below.vertices += slabCounts_[std::size_t(slab)].vertices;
        below.indices += slabCounts_[std::size_t(slab)].indices;
    }
    splitByCost([this](int slab) { return fillCost(slabCounts_[std::size_t(slab)]); });
    auto task = [&](int, int slab, bool) {
        const SurfaceCounts start = slabStarts_[std::size_t(slab)];
        // Vertex numbers are stored relative to their slab, and a slab's lowest cubes use vertices
        // owned by the slab below, so that slab's base is needed as well.
        const std::uint64_t previousBase =
            slab > 0 ? slabStarts_[std::size_t(slab) - 1].vertices : 0;
        // A vertex takes 6 floats and an index one element, hence the different offsets. The slabs
        // write to separate ranges, so they can run in any order.
        polygoniseSlab(slab, count, negative, std::uint32_t(previousBase),
                       std::uint32_t(start.vertices), iso, vertices + start.vertices * 6,
                       indices + start.indices);
    };
    pool_->run(split_.data(), task);
}

void Field::release() {
    // The pool goes first, before the arrays its workers use are freed.
    MetaBallsPool::shutdown(*this);
    positive_ = Surface();
    negative_ = Surface();
    // Swapping with an empty temporary gives the storage back, whereas clear() would keep the
    // capacity. hasCells then turns false, so the next prepareSamples or countSurface allocates
    // anew and marks everything stale.
    decltype(values_)().swap(values_);
    decltype(cubeIndices_)().swap(cubeIndices_);
    decltype(firstVertices_)().swap(firstVertices_);
    decltype(crossedRows_)().swap(crossedRows_);
    decltype(belowSlices_)().swap(belowSlices_);
}

} // namespace Kyed::Effect::MetaBalls
