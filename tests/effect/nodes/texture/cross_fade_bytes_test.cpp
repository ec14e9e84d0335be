// The blended video's CPU cross-fade of bytes: the weights of factors, and the mix of every pair
// of values against the exact a + (b - a) t in each of its steps (wide, narrow, byte by byte).

#include "effect/nodes/texture/cross_fade_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace cross_fade_bytes_test {

namespace {

using Kyed::Effect::crossFadeBytes;
using Kyed::Effect::crossFadeWeight;

TEST(CrossFadeBytes, WeightsOfFactors) {
    const struct {
        double t;
        std::int32_t weight;
    } cases[] = {{0, 0}, {-0.5, 0}, {NAN, 0}, {0.5, 8192}, {0.25, 4096}, {1, 16384}, {3, 16384},
                 {1.0 / 3.0, 5461}};
    for (const auto& c : cases)
        EXPECT_EQ(crossFadeWeight(c.t), c.weight) << c.t;
}

// Every pair of values in calls of 53, 37 and 21 bytes (so that the wide, the narrow and the
// byte-by-byte steps all take part), for several factors: the bytes of the stated sum in every
// step, within half a step and a little of the exact mix, a itself at 0 and b at 1.
TEST(CrossFadeBytes, MixesEveryPairWithinHalfAStepOfTheExactValue) {
    for (double t : {0.0, 0.001, 0.25, 0.5, 0.6875, 0.999, 0.99997, 1.0}) {
        const std::int32_t weight = crossFadeWeight(t);
        std::vector<std::uint8_t> a, b;
        for (int x = 0; x < 256; ++x) {
            for (int y = 0; y < 256; ++y) {
                a.push_back(std::uint8_t(x));
                b.push_back(std::uint8_t(y));
            }
        }
        std::vector<std::uint8_t> out(a.size());
        const std::size_t counts[] = {53, 37, 21};
        for (std::size_t i = 0, call = 0; i < a.size(); i += counts[call++ % 3]) {
            const std::size_t count = std::min(counts[call % 3], a.size() - i);
            crossFadeBytes(&a[i], &b[i], count, weight, &out[i]);
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Every step gives the bytes of the stated sum, whatever its width.
            ASSERT_EQ(out[i], (a[i] * (16384 - weight) + b[i] * weight + 8192) >> 14)
                << int(a[i]) << " " << int(b[i]) << " " << t;
            const double exact = a[i] + (b[i] - a[i]) * t;
            ASSERT_LE(std::abs(out[i] - exact), 0.52) << int(a[i]) << " " << int(b[i]) << " " << t;
            if (t == 0) {
                ASSERT_EQ(out[i], a[i]);
            }
            if (t == 1) {
                ASSERT_EQ(out[i], b[i]);
            }
        }
    }
}

TEST(CrossFadeBytes, MixesInPlace) {
    std::vector<std::uint8_t> a(40, 200), b(40, 100);
    crossFadeBytes(a.data(), b.data(), a.size(), crossFadeWeight(0.5), a.data());
    EXPECT_EQ(a, std::vector<std::uint8_t>(40, 150));
}

} // namespace

} // namespace cross_fade_bytes_test
