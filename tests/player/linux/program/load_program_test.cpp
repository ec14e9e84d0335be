// Players under load: several players at once beside a busy loop on every core, all sharing one
// Mesa shader cache on disk, each with music of its own (intact, damaged, a chain of links of other
// rates and channels), started at the start or with --from, seeking and pausing by keys, and ended
// by Esc or SIGTERM at a moment of its load or of its play. Every one must end cleanly: status 0,
// and nothing on standard error from a sanitizer or from the C library's heap checks. A slow
// machine makes the program's threads late in ways a quiet one never shows.
//
// The cases, keys and moments come from a seed, printed, and taken from KY_LOAD_TEST_SEED when it
// is set: a failure is replayed by running the suite again with it.

#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/player/linux/program/program_test_support.h"
#include "tests/player/linux/program/screen_reader.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace load_program_test {

namespace {

using namespace FrontEndTest;

// Players at once, and how many each of those places runs one after another.
constexpr int places = 3;
constexpr int runsPerPlace = 5;
constexpr std::uint32_t defaultSeed = 119;
constexpr const char* title = "ky load";
constexpr std::uint64_t demoMs = 60000;
// The window, and the screen that shows it whole.
constexpr int width = 320;
constexpr int height = 180;
// The demo's colours: red for 10 s, green for 20, blue to the end.
const Colour demoColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

std::uint32_t seed() {
    const char* set = std::getenv("KY_LOAD_TEST_SEED");
    return set != nullptr ? static_cast<std::uint32_t>(std::stoul(set)) : defaultSeed;
}

// A busy loop on every core the test may run on, for as long as the object lives.
class BusyLoops {
public:
    BusyLoops() {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
        for (int i = 0; i < count; ++i) {
            loops_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyLoops() {
        stop_ = true;
        for (std::thread& loop : loops_)
            loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

struct MusicCase {
    std::string what;
    std::string bytes;
};

// The music the players play: oggenc's files, intact and damaged as tools and disks damage them
// (granule positions that claim hours, pages of noise under right checksums, pages whose checksums
// are wrong), and a chain of five links of other rates and channel counts.
std::vector<MusicCase> makeMusic(const ScratchDirectory& dir) {
    const std::string chirp = MusicTest::fileContents(
        MusicTest::makeOgg(dir, {"chirp.ogg", 44100, 2, 40000, "sine 300-3000 vol 0.5"}));
    std::string chain;
    const struct {
        int rate;
        int channels;
    } links[] = {{44100, 2}, {22050, 1}, {48000, 2}, {8000, 1}, {96000, 6}};
    int serial = 200;
    for (const auto& link : links) {
        chain += MusicTest::fileContents(
            MusicTest::makeOgg(dir,
                               {"link" + std::to_string(serial) + ".ogg", link.rate, link.channels,
                                8000, "sine 300-3000 vol 0.5"},
                               serial));
        ++serial;
    }
    const std::size_t middle = MusicTest::pagesOf(chirp).size() / 2;
    const auto raised = [](std::size_t page, std::int64_t hours) {
        return [page, hours](std::size_t index, std::int64_t granule) {
            return index == page ? granule + hours * 3600 * 44100 : granule;
        };
    };
    std::mt19937 noise(1);
    const std::string noisy = MusicTest::withPagesEdited(chirp, [&](MusicTest::EditedPage& page) {
        if (page.index >= 6 && page.index < 12) {
            for (char& byte : page.body)
                byte = static_cast<char>(noise());
        }
    });
    return {
        {"intact", chirp},
        {"a chain of five links", chain},
        {"page 2's granule position an hour on", MusicTest::withGranules(chirp, raised(2, 1))},
        {"a middle page's granule position three hours on",
         MusicTest::withGranules(chirp, raised(middle, 3))},
        {"six pages of noise under right checksums", noisy},
        {"three pages with wrong checksums", MusicTest::withPagesDamaged(chirp, {4, 5, middle})},
    };
}

// One player's run, drawn from the seed.
struct PlayerRun {
    std::size_t music = 0;
    int fromSeconds = -1; // -1: no --from
    int rasterThreads = 0;
    bool endWhileLoading = false;                  // else once the play showed
    std::vector<std::pair<int, std::string>> keys; // each after a wait of so many milliseconds
    int endAfterMs = 0;                            // after its window showed, or the play
    bool escape = false;                           // else SIGTERM

    std::string describe(const std::vector<MusicCase>& music) const {
        std::ostringstream out;
        out << "music " << music[this->music].what << ", "
            << (fromSeconds < 0 ? "from the start" : "--from " + std::to_string(fromSeconds))
            << ", LP_NUM_THREADS=" << rasterThreads << ", keys";
        for (const auto& [wait, key] : keys)
            out << " " << wait << "ms:" << key;
        out << ", ended by " << (escape ? "Esc" : "SIGTERM") << " " << endAfterMs << " ms after "
            << (endWhileLoading ? "its window showed" : "the play showed");
        return out.str();
    }
};

std::vector<PlayerRun> drawRuns(std::uint32_t seed, std::size_t musicCases) {
    std::mt19937 random(seed);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const keys[] = {"Right", "Left", "Up", "Down", "Prior", "Next", "space"};
    std::vector<PlayerRun> runs(places * runsPerPlace);
    // Every case more than once, in an order of the seed's.
    std::vector<std::size_t> music(runs.size());
    for (std::size_t i = 0; i < music.size(); ++i)
        music[i] = i % musicCases;
    std::shuffle(music.begin(), music.end(), random);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PlayerRun& run = runs[i];
        run.music = music[i];
        run.fromSeconds = between(0, 2) == 0 ? -1 : between(1, 35);
        run.rasterThreads = between(0, 2);
        // A third end within three seconds of the window, while loading (or soon after on a
        // quick machine); the others after seconds of play.
        run.endWhileLoading = between(0, 2) == 0;
        run.endAfterMs = run.endWhileLoading ? between(0, 3000) : between(500, 12000);
        for (int waited = 0;;) {
            const int wait = between(100, 2500);
            if ((waited += wait) >= run.endAfterMs)
                break;
            run.keys.emplace_back(wait, keys[between(0, 6)]);
        }
        run.escape = between(0, 1) == 0;
    }
    return runs;
}

// What, on a player's standard error, only a fault writes: a sanitizer's report, UBSan's runtime
// error, or the C library's heap checks before their abort.
std::string faultIn(const std::string& errors) {
    for (const char* mark : {"Sanitizer", "runtime error", "free(): ", "malloc(): ", "realloc(): ",
                             "munmap_chunk(): ", "corrupted", "double free"}) {
        if (errors.find(mark) != std::string::npos)
            return mark;
    }
    return "";
}

class Place {
public:
    Place(int number, const std::vector<MusicCase>& music, const std::string& sharedCache)
        : number_(number), music_(music), sharedCache_(sharedCache) {}

    // Plays the runs one after another on a display of its own; the failures, described.
    std::vector<std::string> play(const std::vector<PlayerRun>& runs, std::size_t first) {
        std::vector<std::string> failures;
        for (std::size_t i = first; i < first + runsPerPlace; ++i) {
            const std::string failure = playOne(runs[i]);
            const std::string run = "player " + std::to_string(i) + " (place " +
                                    std::to_string(number_) + "; " + runs[i].describe(music_) + ")";
            // One line a run, whole, whatever the other places write meanwhile.
            std::cout << (run + (failure.empty() ? ": ended cleanly\n" : ": failed\n"))
                      << std::flush;
            if (!failure.empty())
                failures.push_back(run + ": " + failure);
        }
        return failures;
    }

private:
    std::string playOne(const PlayerRun& run) {
        const ScratchDirectory dir;
        std::filesystem::create_directories(dir.file("src"));
        dir.write("src/music.ogg", music_[run.music].bytes);
        // The project writer's node registry is shared: one place writes at a time.
        static std::mutex writing;
        std::unique_lock<std::mutex> written(writing);
        writeColourProject(dir.file("src/demo.demo"), demoMs,
                           {{0, 10000, 1, 0, 0}, {10000, 20000, 0, 1, 0}, {30000, 30000, 0, 0, 1}},
                           dir.file("src/music.ogg"));
        dir.write("src/title.txt", std::string(title) + "\n");
        pack(dir.file("data.ky"), dir.file("src"), {"music.ogg", "demo.demo", "title.txt"});
        written.unlock();

        std::vector<std::string> arguments = {
            "-w", std::to_string(width) + "x" + std::to_string(height), "-m", "0"};
        if (run.fromSeconds >= 0)
            arguments.insert(arguments.end(), {"--from", std::to_string(run.fromSeconds)});
        std::vector<std::string> environment;
        for (const std::string& entry : playerEnvironment(display_)) {
            if (entry.rfind("LP_NUM_THREADS=", 0) != 0)
                environment.push_back(entry);
        }
        environment.insert(environment.end(),
                           {"LP_NUM_THREADS=" + std::to_string(run.rasterThreads),
                            "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.file("audio.raw"),
                            "MESA_SHADER_CACHE_DIR=" + sharedCache_ + "/mesa",
                            "XDG_CACHE_HOME=" + sharedCache_});
        PlayerProcess player(dir.path().string(), arguments, environment);

        const milliseconds patience(120000);
        const std::string window = awaitWindow(display_, player, title, patience);
        if (window.empty())
            return "no window showed; " + ending(player, player.exitCode(milliseconds(0)));
        if (!run.endWhileLoading &&
            !eventually([&] { return playShows() || !player.running(); }, patience)) {
            return "the play never showed; " + ending(player, player.exitCode(milliseconds(0)));
        }
        const auto end = Clock::now() + milliseconds(run.endAfterMs);
        for (const auto& [wait, key] : run.keys) {
            std::this_thread::sleep_for(milliseconds(wait));
            if (Clock::now() >= end || !player.running())
                break;
            pressKeysIn(display_, player, window, key);
        }
        std::this_thread::sleep_until(end);
        int status = 0;
        if (run.escape) {
            status = quitWithEscape(display_, player, window, patience);
        } else {
            player.signal(SIGTERM);
            status = player.exitCode(patience);
        }
        const std::string fault = faultIn(player.standardError());
        if (status != 0 || !fault.empty())
            return (fault.empty() ? "" : "\"" + fault + "\" on standard error; ") +
                   ending(player, status);
        return "";
    }

    // Whether the centre of the screen shows one of the demo's colours.
    bool playShows() const {
        const Colour seen = screen_.pixel(width / 2, height / 2);
        for (const Colour& colour : demoColours) {
            if (near(seen, colour))
                return true;
        }
        return false;
    }

    static std::string ending(PlayerProcess& player, int status) {
        return (status == -1   ? "still ran two minutes after it was asked to end"
                : status == -2 ? "ended by a signal"
                               : "ended with status " + std::to_string(status)) +
               ", stderr:\n" + player.standardError();
    }

    int number_;
    const std::vector<MusicCase>& music_;
    std::string sharedCache_;
    VirtualDisplay display_{width, height};
    ScreenReader screen_{display_};
};

// Fifteen players, three at a time, each beside the others and a busy loop on every core.
TEST(PlayersUnderLoad, EveryPlayerEndsCleanlyWhenAskedWhateverItsMusicKeysAndMoment) {
    nodeRegistry();
    const std::uint32_t seed = load_program_test::seed();
    std::cout << "seed " << seed << " (KY_LOAD_TEST_SEED=" << seed << " replays these runs)"
              << std::endl;
    const ScratchDirectory musicDir;
    const std::vector<MusicCase> music = makeMusic(musicDir);
    const std::vector<PlayerRun> runs = drawRuns(seed, music.size());
    // One shader cache for all, empty at first, as the users' own one is shared by their players.
    const ScratchDirectory sharedCache;

    std::vector<std::string> failures;
    std::mutex failuresLock;
    {
        const BusyLoops load;
        std::vector<std::thread> players;
        for (int number = 0; number < places; ++number) {
            players.emplace_back([&, number] {
                std::vector<std::string> found;
                try {
                    Place place(number, music, sharedCache.path().string());
                    found = place.play(runs, static_cast<std::size_t>(number) * runsPerPlace);
                } catch (const std::exception& e) {
                    found.push_back("place " + std::to_string(number) + ": " + e.what());
                }
                const std::lock_guard<std::mutex> held(failuresLock);
                failures.insert(failures.end(), found.begin(), found.end());
            });
        }
        for (std::thread& player : players)
            player.join();
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << "seed " << seed << ", " << failure;
}

} // namespace

} // namespace load_program_test
