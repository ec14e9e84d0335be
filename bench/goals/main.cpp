// ky_benchmarks: runs the benchmarks as Google Benchmark's own main does, then prints the table
// of the speed goals (goal_table.h) from the figures the runs reported.

#include "bench/goals/goal_table.h"

#include <iostream>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    KyBench::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    KyBench::printGoalTable(reporter, std::cout);
    return 0;
}
