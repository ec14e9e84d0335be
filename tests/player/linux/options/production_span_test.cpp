// The part of the production that "--from" and "--to" ask for, and where its play ends: before the
// frame at "--to", which is the next part's first.

#include "player/front_end/startup_failure.h"
#include "player/linux/options/production_span.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace production_span_test {

namespace {

TEST(ProductionSpan, RunsFromFromToToOrTheEndAndEndsBeforeItsLastTime) {
    const struct {
        std::uint64_t fromMs;
        std::optional<std::uint64_t> toMs;
        std::uint64_t endMs;
        std::uint64_t spanFrom;
        std::uint64_t spanTo;
    } table[] = {
        {0, std::nullopt, 7999, 0, 7999},
        {2500, 5000, 7999, 2500, 5000},
        {2500, 60000, 7999, 2500, 7999},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.fromMs) + " to " +
                     (row.toMs ? std::to_string(*row.toMs) : "the end"));
        PlayerOptions options;
        options.fromMs = row.fromMs;
        options.toMs = row.toMs;
        const ProductionSpan span = productionSpan(options, row.endMs);
        EXPECT_EQ(span.fromMs, row.spanFrom);
        EXPECT_EQ(span.toMs, row.spanTo);
        EXPECT_FALSE(span.endReachedAt(row.spanFrom));
        EXPECT_FALSE(span.endReachedAt(row.spanTo - 1));
        EXPECT_TRUE(span.endReachedAt(row.spanTo));
        EXPECT_TRUE(span.endReachedAt(row.spanTo + 1));
    }
    PlayerOptions late;
    late.fromMs = 8000;
    EXPECT_THROW(productionSpan(late, 7999), StartupFailure);
}

} // namespace

} // namespace production_span_test
