// Random sample grids with an outside border, polygonised by the field's slab code for both
// surfaces: every mesh is closed, and it has one component per boundary between an inside region
// (samples joined through faces) and an outside region (samples joined through faces or edges).

#include "effect/nodes/generators/metaball_field.h"
#include "tests/effect/nodes/generators/metaball_mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace metaball_random_grid_test {

namespace {

using Kyed::Effect::MetaBalls::Field;
using namespace MetaBallTest;

// Samples of an n x n x n grid; the outermost layer is 0, outside both surfaces.
struct SampleGrid {
    int n = 0;
    std::vector<float> values;

    float at(int x, int y, int z) const { return values[std::size_t((z * n + y) * n + x)]; }
    bool inGrid(int x, int y, int z) const {
        return x >= 0 && y >= 0 && z >= 0 && x < n && y < n && z < n;
    }
};

SampleGrid randomGrid(std::mt19937& random, int n) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    SampleGrid grid;
    grid.n = n;
    grid.values.resize(std::size_t(n * n * n));
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const bool border =
                    x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1;
                grid.values[std::size_t((z * n + y) * n + x)] = border ? 0.0f : value(random);
            }
        }
    }
    return grid;
}

// Labels the samples for which inside(x, y, z) holds (or does not, with want false) by
// connected region; neighbours are the offsets with at most maxSteps non-zero components.
std::vector<int> regions(const SampleGrid& grid, const std::function<bool(int, int, int)>& inside,
                         bool want, int maxSteps) {
    std::vector<int> label(grid.values.size(), -1);
    int next = 0;
    const int n = grid.n;
    for (int start = 0; start < n * n * n; ++start) {
        if (label[std::size_t(start)] >= 0 ||
            inside(start % n, start / n % n, start / (n * n)) != want)
            continue;
        std::vector<int> stack = {start};
        label[std::size_t(start)] = next;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % n, y = at / n % n, z = at / (n * n);
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int steps = (dx != 0) + (dy != 0) + (dz != 0);
                        if (steps == 0 || steps > maxSteps ||
                            !grid.inGrid(x + dx, y + dy, z + dz) ||
                            inside(x + dx, y + dy, z + dz) != want)
                            continue;
                        const int to = ((z + dz) * n + y + dy) * n + x + dx;
                        if (label[std::size_t(to)] < 0) {
                            label[std::size_t(to)] = next;
                            stack.push_back(to);
                        }
                    }
                }
            }
        }
        ++next;
    }
    return label;
}

// The distinct (inside region, outside region) pairs met across the grid's edges.
int boundaryCount(const SampleGrid& grid, const std::function<bool(int, int, int)>& inside) {
    const std::vector<int> in = regions(grid, inside, true, 1);
    const std::vector<int> out = regions(grid, inside, false, 2);
    const int n = grid.n;
    std::set<std::pair<int, int>> pairs;
    for (int at = 0; at < n * n * n; ++at) {
        const int x = at % n, y = at / n % n, z = at / (n * n);
        const int steps[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const auto& s : steps) {
            if (!grid.inGrid(x + s[0], y + s[1], z + s[2]))
                continue;
            const int to = at + s[0] + s[1] * n + s[2] * n * n;
            const bool a = inside(x, y, z);
            if (a == inside(x + s[0], y + s[1], z + s[2]))
                continue;
            pairs.insert(a ? std::make_pair(in[std::size_t(at)], out[std::size_t(to)])
                           : std::make_pair(in[std::size_t(to)], out[std::size_t(at)]));
        }
    }
    return int(pairs.size());
}

TEST(MetaBallRandomGrids, ClosedMeshesWithOneComponentPerBoundary) {
    std::mt19937 random(4343);
    std::uniform_int_distribution<int> size(7, 12);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = size(random);
        const SampleGrid grid = randomGrid(random, n);
        Field field;
        field.setResolution(n, n, n);
        field.prepareSamples();
        for (int z = 0; z < n; ++z) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x)
                    field.setSample(x, y, z, grid.at(x, y, z));
            }
        }
        field.setPositiveThreshold(0.3f);
        field.setNegativeThreshold(0.3f);
        for (const bool negative : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " size " << n
                                              << (negative ? " negative" : " positive"));
            const auto inside = [&grid, negative](int x, int y, int z) {
                return negative ? grid.at(x, y, z) < -0.3f : grid.at(x, y, z) > 0.3f;
            };
            const Mesh mesh = buildMesh(field, negative);
            EXPECT_TRUE(isClosed(mesh));
            EXPECT_EQ(componentCount(mesh), boundaryCount(grid, inside));
        }
    }
}

} // namespace

} // namespace metaball_random_grid_test
