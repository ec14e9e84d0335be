// A capture split in parts run at once against the same capture whole, on the same cores: the
// player program renders the sample production (the data.ky that data/ builds) at 1280 x 720, 5
// frames a second (660 frames) into an MP4 file, once whole with llvmpipe's threads on every core,
// then in 4 parts started together (--part K/4 into Matroska, each with a quarter of the cores:
// LP_NUM_THREADS), the first to start measuring the production and placing the plan, and their
// join into the MP4 file. A capture whole leaves cores idle where one thread feeds the others (the
// nodes' evaluation, the read back, the encoder's waits); parts at once fill them. Counters, in
// seconds of wall time: whole_s, parts_s (from the parts' start until the last has ended), join_s,
// and split_over_whole, (parts_s + join_s) / whole_s (the goal in bench/goals/goals.cpp: at most
// 0.6 on 8 cores).
//
// Run it alone: "ky_benchmarks --benchmark_filter=SplitCapture".

#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace split_capture_bench {

namespace {

constexpr int parts = 4;

// Starts the player in folder with the arguments, llvmpipe drawing on threads (all the cores when
// 0), its output into log. Its process id.
pid_t startPlayer(const std::string& folder, std::vector<std::string> arguments, unsigned threads,
                  const std::string& log) {
    arguments.insert(arguments.begin(), KyBuildPaths::player);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LP_NUM_THREADS=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("SDL_AUDIODRIVER=dummy");
    if (threads > 0)
        environment.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Whether every process ended with status 0.
bool waitForAll(const std::vector<pid_t>& pids) {
    bool all = true;
    for (const pid_t pid : pids) {
        int status = 0;
        all = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              all;
    }
    return all;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SplitCaptureAgainstWhole(benchmark::State& state) {
    const std::vector<std::string> options = {"-w", "1280x720", "--fps", "5", "--overwrite"};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    double whole = 0;
    double split = 0;
    double join = 0;
    for (auto _ : state) {
        ScratchDirectory dir;
        const std::string folder = dir.path().string();
        std::filesystem::copy_file(std::string(KyBuildPaths::dataDir) + "/data.ky",
                                   dir.file("data.ky"));
        std::vector<std::string> arguments = {"--capture", "whole.mp4"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto start = std::chrono::steady_clock::now();
        if (!waitForAll({startPlayer(folder, arguments, 0, dir.file("whole.log"))})) {
            state.SkipWithError("the whole capture failed");
            return;
        }
        whole = secondsSince(start);

        std::vector<pid_t> pids;
        start = std::chrono::steady_clock::now();
        for (int k = 1; k <= parts; ++k) {
            arguments = {"--capture", "split.mp4", "--part",
                         std::to_string(k) + "/" + std::to_string(parts)};
            arguments.insert(arguments.end(), options.begin(), options.end());
            pids.push_back(startPlayer(folder, arguments, std::max(1u, cores / parts),
                                       dir.file("part" + std::to_string(k) + ".log")));
        }
        if (!waitForAll(pids)) {
            state.SkipWithError("a part failed");
            return;
        }
        split = secondsSince(start);

        arguments = {"--join", "split.mp4"};
        for (int k = 1; k <= parts; ++k)
            arguments.push_back("split.mp4." + std::to_string(k) + "of" + std::to_string(parts) +
                                ".mkv");
        start = std::chrono::steady_clock::now();
        if (!waitForAll({startPlayer(folder, arguments, 1, dir.file("join.log"))})) {
            state.SkipWithError("the join failed");
            return;
        }
        join = secondsSince(start);
        state.SetIterationTime(whole + split + join);
    }
    state.counters["whole_s"] = whole;
    state.counters["parts_s"] = split;
    state.counters["join_s"] = join;
    state.counters["split_over_whole"] = (split + join) / whole;
    state.counters["cores"] = cores;
}

} // namespace

BENCHMARK(BM_SplitCaptureAgainstWhole)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace split_capture_bench
