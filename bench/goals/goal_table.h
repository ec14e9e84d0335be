#pragma once
// The speed goals of the benchmarks and the table that ky_benchmarks prints after its runs: each
// row a ratio of two figures of the same run (or a figure that a benchmark computes itself), its
// goal, the figures it came from and whether it meets the goal. The goals are written once, in
// goals.cpp, beside the benchmarks they name; scripts/bench.sh shows the table.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace KyBench {

// One figure of a run: "real" or "cpu" (its time per iteration, in milliseconds) or the name of
// one of its counters. A figure with no run name stands for 1.
struct Figure {
    const char* run = "";
    const char* field = "real";
};

struct Goal {
    const char* ratio;
    Figure numerator;
    Figure denominator;
    bool atMost; // the ratio must be at most the limit, else at least
    double limit;
};

// The goals, in the order of the table.
const std::vector<Goal>& goals();

// A console reporter that also keeps each run's figures: of the median where the runs were
// repeated, else of the run itself.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;

    // The value of a figure, false when its run did not report it.
    bool value(const Figure& figure, double& out) const;

private:
    struct Kept {
        double realMs = 0;
        double cpuMs = 0;
        std::map<std::string, double> counters;
        bool median = false;
    };
    std::map<std::string, Kept> runs_;
};

// The table of every goal of which a figure was reported.
void printGoalTable(const GoalReporter& reporter, std::ostream& out);

} // namespace KyBench
