/*
 * Checks that a retried call yields its first result of zero or more, and nothing once the limit
 * of 64 calls is spent. A scripted callable supplies the results and counts its calls, so the
 * tests check the value and the number of tries.
 */
#include "player/audio/decoding/bounded_retry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace bounded_retry_test {

namespace {

// Replays a list of results, then keeps failing.
struct Script {
    std::vector<long> results;
    int calls = 0;
    long operator()() {
        const long result = calls < static_cast<int>(results.size()) ? results[calls] : -3;
        ++calls;
        return result;
    }
};

TEST(FirstNonNegative, ReturnsTheFirstResultThatIsNotAnError) {
    struct Case {
        std::vector<long> results;
        std::optional<long> expected;
        int calls;
    };
    for (const Case& c : {
             Case{{4096}, 4096, 1},
             Case{{0}, 0, 1}, // the end is a result, not an error
             Case{{-3, -3, 17}, 17, 3},
             Case{{-128, -137, -3, 0}, 0, 4},
         }) {
        Script script{c.results};
        // std::ref hands over the script itself, so the calls made inside are counted in
        // script.calls.
        EXPECT_EQ(Kyed::firstNonNegative(std::ref(script), 64), c.expected);
        EXPECT_EQ(script.calls, c.calls);
    }
}

TEST(FirstNonNegative, GivesUpAfterTheLimit) {
    Script script;
    EXPECT_EQ(Kyed::firstNonNegative(std::ref(script), 64), std::nullopt);
    EXPECT_EQ(script.calls, 64);

    // The 64 failures use up the limit, so the 100, which a 65th call would return, stays unread.
    Script succeedsTooLate{std::vector<long>(64, -3)};
    succeedsTooLate.results.push_back(100);
    EXPECT_EQ(Kyed::firstNonNegative(std::ref(succeedsTooLate), 64), std::nullopt);
    EXPECT_EQ(succeedsTooLate.calls, 64);
}

} // namespace

} // namespace bounded_retry_test
