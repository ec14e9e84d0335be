// The metaballs worker pool against the render thread: any number of workers builds the same
// bytes as none, over many builds of moving balls, with the samples taken in the count's phase or
// in one of their own; every participant runs every phase once under its own number, phase after
// phase; ready marks hand data from one participant to another within a phase; a moving ball
// allocates nothing after the first build, nor a field activated again; and the pool's life:
// acquiring twice, shutting down idle or absent pools, reactivation, release and destruction of a
// field whose workers wait. Also run under ThreadSanitizer.

#include "base/allocation.h"
#include "effect/nodes/generators/metaball_field.h"
#include "effect/nodes/generators/metaballs_pool.h"
#include "tests/effect/nodes/generators/metaball_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace metaballs_pool_threads_test {

namespace {

using Kyed::Effect::MetaBallsPool;
using Kyed::Effect::MetaBalls::Ball;
using Kyed::Effect::MetaBalls::Field;
using namespace MetaBallTest;

// Four balls, one of them negative, moved by step; with mode 3 every term of the field counts.
void placeBalls(Field& field, int step) {
    const float t = float(step) * 0.37f;
    const float spots[4][4] = {
        {5.0f + t, 6.0f, 4.0f, 1.5f},
        {11.0f, 7.5f - t * 0.5f, 9.0f, 1.2f},
        {8.0f, 12.0f, 12.0f - t, 1.0f},
        {9.0f, 9.0f, 6.0f + t * 0.25f, -1.3f},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        if (field.ballCount() <= i) {
            Ball ball;
            ball.setAttenuation(0.8f);
            ball.setPeriod(0.05f);
            field.addBall(ball);
        }
        field.ball(i).setPosition(spots[i][0], spots[i][1], spots[i][2]);
        field.ball(i).setMagnitude(spots[i][3]);
    }
}

std::unique_ptr<Field> makeField(int workers, int resolutionZ) {
    auto field = std::make_unique<Field>();
    field->setResolution(18, 16, resolutionZ);
    field->setMode(3);
    field->setPositiveThreshold(0.3f);
    field->setNegativeThreshold(0.2f);
    MetaBallsPool::acquire(*field, workers);
    return field;
}

// Both surfaces' bytes, one after the other.
std::vector<std::uint8_t> bothSurfaces(Field& field) {
    std::vector<std::uint8_t> bytes = buildMesh(field, false).bytes();
    const std::vector<std::uint8_t> negative = buildMesh(field, true).bytes();
    bytes.insert(bytes.end(), negative.begin(), negative.end());
    return bytes;
}

TEST(MetaBallsPoolThreads, EveryWorkerCountBuildsTheSameBytes) {
    for (const int resolutionZ : {16, 4, 9}) {
        auto alone = makeField(0, resolutionZ);
        placeBalls(*alone, 0);
        const std::vector<std::uint8_t> expected = bothSurfaces(*alone);
        ASSERT_GT(expected.size(), 1000u);
        for (const int workers : {1, 2, 3, 4, 8}) {
            SCOPED_TRACE(::testing::Message() << workers << " workers, nz " << resolutionZ + 1);
            auto field = makeField(workers, resolutionZ);
            EXPECT_EQ(field->pool() != nullptr, workers >= 2);
            const int slabs = std::min(Field::slabsPerParticipant * (workers + 1), resolutionZ);
            EXPECT_EQ(field->slabCount(), workers >= 2 ? slabs : 1);
            placeBalls(*field, 0);
            EXPECT_EQ(bothSurfaces(*field), expected);
        }
    }
}

TEST(MetaBallsPoolThreads, RepeatedBuildsOfMovingBallsMatchTheSingleThread) {
    auto alone = makeField(0, 16);
    std::vector<std::unique_ptr<Field>> pooled;
    for (const int workers : {2, 3, 8})
        pooled.push_back(makeField(workers, 16));
    for (int step = 0; step < 40; ++step) {
        placeBalls(*alone, step);
        const std::vector<std::uint8_t> expected = bothSurfaces(*alone);
        for (const std::unique_ptr<Field>& field : pooled) {
            placeBalls(*field, step);
            // Every other step samples in a phase of its own, as drawing the samples does.
            if (step % 2 == 1)
                field->prepareSamples();
            EXPECT_EQ(bothSurfaces(*field), expected)
                << field->pool()->workerCount() << " workers, step " << step;
        }
    }
}

// Slab costs as uneven as they get: everything lies in the top slab, so the other slabs report
// first.
TEST(MetaBallsPoolThreads, UnevenSlabsGiveTheSameBytes) {
    auto alone = makeField(0, 16);
    auto pooled = makeField(4, 16);
    for (Field* field : {alone.get(), pooled.get()}) {
        Ball ball;
        ball.setPosition(8, 8, 14);
        ball.setMagnitude(2.0f);
        ball.setAttenuation(0.5f);
        field->addBall(ball);
    }
    for (int i = 0; i < 50; ++i) {
        for (Field* field : {alone.get(), pooled.get()})
            field->setPositiveThreshold(0.3f + float(i % 2) * 0.01f);
        EXPECT_EQ(bothSurfaces(*pooled), bothSurfaces(*alone)) << i;
    }
}

// Samples the field and fills its positive surface into mesh, which has room for it.
void fillPositiveSurface(Field& field, Mesh& mesh) {
    field.prepareSamples();
    const auto counts = field.countSurface(false, field.positiveThreshold());
    ASSERT_LE(counts.vertices * 6, mesh.vertices.size());
    ASSERT_LE(counts.indices, mesh.indices.size());
    field.fillSurface(false, field.positiveThreshold(), mesh.vertices.data(), mesh.indices.data());
}

TEST(MetaBallsPoolThreads, AMovingBallAllocatesNothingAfterTheFirstBuild) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";

    for (const int workers : {0, 4}) {
        auto field = makeField(workers, 16);
        placeBalls(*field, 0);
        // Room for every surface below, as the GPU buffers keep their largest size.
        Mesh mesh = buildMesh(*field, false);
        mesh.vertices.resize(mesh.vertices.size() * 2);
        mesh.indices.resize(mesh.indices.size() * 2);
        for (int step = 1; step <= 8; ++step) {
            const std::uint64_t before = totalAllocationCount();
            placeBalls(*field, step);
            fillPositiveSurface(*field, mesh);
            EXPECT_EQ(totalAllocationCount(), before) << workers << " workers, step " << step;
        }
    }
}

// As when its node is activated again: the pool, its threads and the cells are made anew and
// take nothing from the heap once a first activation has been released.
TEST(MetaBallsPoolThreads, AFieldReleasedAndActivatedAgainAllocatesNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";

    auto field = makeField(0, 16);
    placeBalls(*field, 0);
    Mesh mesh = buildMesh(*field, false);
    for (int activation = 0; activation < 3; ++activation) {
        const std::uint64_t before = totalAllocationCount();
        MetaBallsPool::acquire(*field, 4);
        ASSERT_EQ(field->pool()->workerCount(), 4);
        fillPositiveSurface(*field, mesh);
        field->release();
        if (activation > 0) {
            EXPECT_EQ(totalAllocationCount(), before) << "activation " << activation;
        }
    }
}

// Phases of changing item counts and runs (some of them empty) straight after each other, as
// the workers still watch the last one: every item runs once in its phase (an item run twice would
// also race on its count), none runs late into the next phase, and an item said to follow its
// participant's previous one does.
TEST(MetaBallsPoolThreads, EveryItemRunsOnceInItsPhase) {
    Field field;
    MetaBallsPool::acquire(field, 8);
    MetaBallsPool& pool = *field.pool();
    ASSERT_EQ(pool.participants(), 9);
    std::vector<int> runs(40, 0);
    std::vector<int> ranBy(40, -1);
    std::vector<char> followed(40, 0);
    for (int round = 0; round < 400; ++round) {
        const int count = 1 + round * 7 % 40;
        // Runs from 0 to count items long, in turn.
        int split[10] = {};
        for (int p = 1; p <= 9; ++p)
            split[p] = std::min(count, split[p - 1] + (round + p) % 6);
        split[9] = count;
        auto task = [&](int participant, int item, bool following) {
            ++runs[std::size_t(item)];
            ranBy[std::size_t(item)] = participant;
            followed[std::size_t(item)] = following ? 1 : 0;
        };
        pool.run(split, task);
        for (int item = 0; item < count; ++item) {
            ASSERT_EQ(runs[std::size_t(item)], 1) << "round " << round << " item " << item;
            runs[std::size_t(item)] = 0;
            if (followed[std::size_t(item)] != 0) {
                ASSERT_GT(item, 0);
                EXPECT_EQ(ranBy[std::size_t(item) - 1], ranBy[std::size_t(item)]) << item;
            }
        }
        for (int item = count; item < 40; ++item)
            ASSERT_EQ(runs[std::size_t(item)], 0) << "round " << round << " item " << item;
    }
}

// A participant stuck in an item (as one the machine gives no core) keeps nobody from the rest of
// its run: the first item waits until another has run, which only another thread can take.
TEST(MetaBallsPoolThreads, OthersTakeTheRunOfAStuckParticipant) {
    Field field;
    MetaBallsPool::acquire(field, 4);
    MetaBallsPool& pool = *field.pool();
    ASSERT_EQ(pool.participants(), 5);
    for (int owner = 0; owner < 5; ++owner) {
        int split[6] = {};
        for (int p = owner + 1; p <= 5; ++p)
            split[p] = 6;
        std::atomic<int> othersRun{0};
        bool waitedInVain = false;
        auto task = [&](int, int item, bool) {
            if (item != 0) {
                othersRun.fetch_add(1);
                return;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (othersRun.load() == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    waitedInVain = true;
                    return;
                }
                std::this_thread::yield();
            }
        };
        pool.run(split, task);
        EXPECT_FALSE(waitedInVain) << "run of participant " << owner;
        EXPECT_EQ(othersRun.load(), 5);
    }
}

TEST(MetaBallsPoolThreads, AcquiringTwiceKeepsThePool) {
    Field field;
    MetaBallsPool::acquire(field, 4);
    MetaBallsPool* const pool = field.pool();
    ASSERT_NE(pool, nullptr);
    MetaBallsPool::acquire(field, 2);
    EXPECT_EQ(field.pool(), pool);
    EXPECT_EQ(field.pool()->workerCount(), 4);
}

TEST(MetaBallsPoolThreads, ShutdownOfIdleOrAbsentPoolsAndReactivation) {
    Field field;
    MetaBallsPool::shutdown(field);
    EXPECT_EQ(field.pool(), nullptr);
    for (int activation = 0; activation < 5; ++activation) {
        MetaBallsPool::acquire(field, 3);
        ASSERT_NE(field.pool(), nullptr);
        EXPECT_EQ(field.pool()->workerCount(), 3);
        if (activation % 2 == 1) {
            placeBalls(field, activation);
            EXPECT_FALSE(bothSurfaces(field).empty());
        }
        MetaBallsPool::shutdown(field);
        EXPECT_EQ(field.pool(), nullptr);
    }
    auto alone = makeField(0, 16);
    placeBalls(*alone, 0);
    MetaBallsPool::acquire(field, 3);
    field.setResolution(18, 16, 16);
    field.setMode(3);
    field.setPositiveThreshold(0.3f);
    field.setNegativeThreshold(0.2f);
    placeBalls(field, 0);
    EXPECT_EQ(bothSurfaces(field), bothSurfaces(*alone));
}

TEST(MetaBallsPoolThreads, ReleaseShutsThePoolDownAndFreesTheCells) {
    auto field = makeField(4, 16);
    placeBalls(*field, 0);
    bothSurfaces(*field);
    field->release();
    EXPECT_EQ(field->pool(), nullptr);
    EXPECT_FALSE(field->hasCells());
    EXPECT_EQ(field->ballCount(), 4u);
}

TEST(MetaBallsPoolThreads, AFieldDestroyedWithItsPoolStopsItsWorkers) {
    for (int i = 0; i < 10; ++i) {
        auto field = makeField(4, 12);
        placeBalls(*field, i);
        if (i % 2 == 0)
            bothSurfaces(*field);
        field.reset();
    }
}

TEST(MetaBallsPoolThreads, FewerThanTwoWorkersMakeNoPool) {
    for (const int workers : {-1, 0, 1}) {
        Field field;
        MetaBallsPool::acquire(field, workers);
        EXPECT_EQ(field.pool(), nullptr) << workers;
    }
    Field field;
    MetaBallsPool::acquire(field);
    EXPECT_EQ(field.pool() != nullptr, MetaBallsPool::onlineProcessors() >= 2);
}

} // namespace

} // namespace metaballs_pool_threads_test
