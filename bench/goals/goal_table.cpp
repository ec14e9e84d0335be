/*
 * Keeps the figures of each benchmark run while the console reporter prints them, then sets them
 * against the goals. ReportRuns fills the map of runs, value reads single figures from it, and
 * printGoalTable divides them and writes one row per goal. The table therefore has to be printed
 * after the runs have been reported.
 */
#include "bench/goals/goal_table.h"

#include <cstdio>
#include <string>

namespace KyBench {

void GoalReporter::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const bool median = run.run_type == Run::RT_Aggregate;
        if (median && run.aggregate_name != "median")
            continue;
        // The run name carries no aggregate suffix, so the repetitions and their median share one
        // entry.
        Kept& kept = runs_[run.run_name.str()];
        // A median is not overwritten by a single repetition; without one, the latest repetition
        // stays.
        if (kept.median && !median)
            continue;
        // The multiplier is units per second: for nanoseconds 1000 / 1e9 = 1e-6, so 2,000,000 ns
        // become 2 ms.
        const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        kept.realMs = run.GetAdjustedRealTime() * toMs;
        kept.cpuMs = run.GetAdjustedCPUTime() * toMs;
        kept.counters.clear();
        for (const auto& [name, counter] : run.counters)
            kept.counters[name] = counter.value;
        kept.median = median;
    }
}

bool GoalReporter::value(const Figure& figure, double& out) const {
    if (figure.run[0] == '\0') {
        out = 1.0;
        return true;
    }
    const auto run = runs_.find(figure.run);
    if (run == runs_.end())
        return false;
    const std::string field = figure.field;
    if (field == "real") {
        out = run->second.realMs;
    } else if (field == "cpu") {
        out = run->second.cpuMs;
    } else {
        // An unreported counter gives false and leaves out as it was.
        const auto counter = run->second.counters.find(field);
        if (counter == run->second.counters.end())
            return false;
        out = counter->second;
    }
    return true;
}

namespace {

std::string describe(const Figure& figure, bool known, double value) {
    if (figure.run[0] == '\0')
        return "";
    char number[32];
    std::snprintf(number, sizeof number, known ? "%.4g" : "-", value);
    const std::string field = figure.field;
    const std::string unit = field == "real" || field == "cpu" ? " ms " + field : " " + field;
    return std::string(number) + (known ? unit : "") + " " + figure.run;
}

} // namespace

void printGoalTable(const GoalReporter& reporter, std::ostream& out) {
    std::string rows;
    for (const Goal& goal : goals()) {
        double numerator = 0;
        double denominator = 0;
        const bool hasNumerator = reporter.value(goal.numerator, numerator);
        const bool hasDenominator = reporter.value(goal.denominator, denominator);
        // A figure without a run name always has a value, so it must not count here, or goals
        // whose benchmarks were filtered out would still get a row.
        const bool anyRun = (hasNumerator && goal.numerator.run[0] != '\0') ||
                            (hasDenominator && goal.denominator.run[0] != '\0');
        if (!anyRun)
            continue;
        // A zero denominator also ends as "not run", which avoids the division.
        const bool known = hasNumerator && hasDenominator && denominator != 0;
        const double ratio = known ? numerator / denominator : 0;
        const char* verdict = !known ? "not run"
                              : (goal.atMost ? ratio <= goal.limit : ratio >= goal.limit) ? "yes"
                                                                                          : "NO";
        char line[160];
        // The ratio is cut, not rounded, to seven characters, while the verdict uses the full
        // value: 1.5000004 shows as 1.50000 yet misses a limit of at most 1.5.
        std::snprintf(line, sizeof line, "%-44s %s %-6g %9s  %-7s ", goal.ratio,
                      goal.atMost ? "<=" : ">=", goal.limit,
                      known ? std::to_string(ratio).substr(0, 7).c_str() : "-", verdict);
        rows += line + describe(goal.numerator, hasNumerator, numerator);
        const std::string below = describe(goal.denominator, hasDenominator, denominator);
        if (!below.empty())
            rows += "  /  " + below;
        rows += "\n";
    }
    if (rows.empty())
        return;
    char header[160];
    std::snprintf(header, sizeof header, "%-44s %-9s %9s  %-7s %s\n", "ratio", "goal", "measured",
                  "meets", "from (median figures)");
    out << "\n" << header << rows;
}

} // namespace KyBench
