// A capture of 12 s of the sample production split in 4 parts, run by the engines users run them
// on, then joined: the joined file is the whole capture's of the same span. On Slurm (a single
// node started here: munged, slurmctld and slurmd as root, their state in the scratch folder,
// stopped after) through scripts/slurm-render.sh, a part failing, named by the join, and run again
// alone; and through GNU parallel, the parts joined into Matroska and MP4 (its sound encoded beside
// the parts, or by the join), and the join's refusals. At --crf 0 every decoded frame equals the
// whole's; the sound equals the whole's sample for sample in Matroska, and in MP4 equals the whole
// MP4's (one AAC encoding of the same samples, its encoder's priming once, at the start).

#include "tests/player/linux/program/program_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace split_render_program_test {

namespace {

using namespace FrontEndTest;

constexpr int parts = 4;
// The span rendered, 102 s to 114 s: the hex field scene and the lights scene, each of whose
// frames follows from the frames of its scene before it (the field's heights). A part starting
// anywhere but on the lights scene's first frame draws its run-in unseen first, and the parts'
// boundaries, which follow from what the frames cost, put at least two of the three there. A
// longer span would only add parts of scenes drawn alike, and seconds of sound to encode and
// compare: what takes the time is each part's start (its load and preparation), not its frames.
constexpr int spanSeconds = 12;
constexpr int frames = 2 * spanSeconds; // at 2 frames a second
// The render's options: small, few frames a second, lossless pictures, the span.
const std::string renderOptions = "-w 64x36 -m 0 --fps 2 --crf 0 --from 102 --to 114";

// What a test compares of a video: each decoded frame's digest, the decoded sound's digest and
// length, the pictures' count and the file's duration.
struct Decoded {
    std::vector<std::string> frameDigests;
    std::string soundDigest;
    std::size_t soundBytes = 0;
    std::string frameCount;
    std::string duration;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        found.push_back(line);
    return found;
}

// Each ffmpeg or ffprobe run costs a few tenths of a second in its start: one run decodes both
// streams (the frames' digests and the sound's samples into files beside the video) and one probe
// counts the pictures and reads the duration.
Decoded decode(const std::string& file) {
    Decoded d;
    const std::string frames = file + ".framemd5";
    const std::string sound = file + ".s16le";
    commandText("ffmpeg -v error -y -i " + quoted(file) + " -map 0:v -f framemd5 " +
                quoted(frames) + " -map 0:a -f s16le " + quoted(sound));
    d.frameDigests = lines(commandText("grep -v '^#' " + quoted(frames) + " | cut -d, -f6"));
    d.soundDigest = commandText("md5sum <" + quoted(sound));
    d.soundBytes = static_cast<std::size_t>(std::filesystem::file_size(sound));
    const std::vector<std::string> probe = lines(commandText(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames:format=duration -of default=noprint_wrappers=1:nokey=1 " +
        quoted(file)));
    d.frameCount = probe.size() > 0 ? probe[0] : "";
    d.duration = probe.size() > 1 ? probe[1] : "";
    std::filesystem::remove(frames);
    std::filesystem::remove(sound);
    return d;
}

// The first frame whose digest differs, or -1.
long firstDifferentFrame(const Decoded& a, const Decoded& b) {
    for (std::size_t n = 0; n < a.frameDigests.size() && n < b.frameDigests.size(); ++n) {
        if (a.frameDigests[n] != b.frameDigests[n])
            return static_cast<long>(n);
    }
    return a.frameDigests.size() == b.frameDigests.size()
               ? -1
               : static_cast<long>(std::min(a.frameDigests.size(), b.frameDigests.size()));
}

// A command line's exit status, its output kept in log.
int runLogged(const std::string& command, const std::string& log) {
    const int status =
        std::system(("bash -c " + quoted(command) + " >" + quoted(log) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string textOf(const std::string& path) {
    return PlayerProcess::fileText(path);
}

class SplitRender : public ::testing::Test {
protected:
    // The sample's data and its whole captures, made once for the suite.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDirectory>();
        std::filesystem::copy_file(KyBuildPaths::dataArchive, dir_->file("data.ky"));
        // Both at once, one a core.
        ASSERT_EQ(runLogged("(" + playerCommand() + " --capture whole.mkv " + renderOptions +
                                " & " + playerCommand() + " --capture whole.mp4 " +
                                renderOptions + " & wait -n && wait -n)",
                            dir_->file("whole.log")),
                  0)
            << textOf(dir_->file("whole.log"));
        std::future<Decoded> mkv = std::async(std::launch::async, decode, dir_->file("whole.mkv"));
        wholeMp4_ = std::make_unique<Decoded>(decode(dir_->file("whole.mp4")));
        wholeMkv_ = std::make_unique<Decoded>(mkv.get());
        ASSERT_EQ(wholeMkv_->frameCount, std::to_string(frames));
        ASSERT_EQ(wholeMkv_->soundBytes, std::size_t{spanSeconds} * 44100 * 4);
    }
    static void TearDownTestSuite() {
        wholeMkv_.reset();
        wholeMp4_.reset();
        dir_.reset();
    }

    // The player from the scratch folder, drawing on one core without a display.
    static std::string playerCommand() {
        return "cd " + quoted(dir_->path().string()) +
               " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy LP_NUM_THREADS=1 " +
               quoted(KyBuildPaths::player);
    }

    // The names of the parts of the render into target.
    static std::string partNames(const std::string& target) {
        std::string names;
        for (int k = 1; k <= parts; ++k)
            names += " " + target + "." + std::to_string(k) + "of" + std::to_string(parts) + ".mkv";
        return names;
    }

    // Checks the joined file against the whole capture of its container.
    static void expectTheWhole(const std::string& file, const Decoded& whole) {
        expectTheWhole(file, decode(dir_->file(file)), whole);
    }
    // The same, file decoded already as joined.
    static void expectTheWhole(const std::string& file, const Decoded& joined,
                               const Decoded& whole) {
        SCOPED_TRACE(file);
        EXPECT_EQ(joined.frameCount, std::to_string(frames));
        EXPECT_EQ(firstDifferentFrame(joined, whole), -1);
        EXPECT_EQ(joined.soundBytes, whole.soundBytes);
        EXPECT_EQ(joined.soundDigest, whole.soundDigest);
        // The duration to the millisecond of Matroska's time stamps that the parts carry.
        EXPECT_NEAR(std::atof(joined.duration.c_str()), std::atof(whole.duration.c_str()), 0.0011)
            << joined.duration << " for " << whole.duration;
    }

    static std::unique_ptr<ScratchDirectory> dir_;
    static std::unique_ptr<Decoded> wholeMkv_;
    static std::unique_ptr<Decoded> wholeMp4_;
};

std::unique_ptr<ScratchDirectory> SplitRender::dir_;
std::unique_ptr<Decoded> SplitRender::wholeMkv_;
std::unique_ptr<Decoded> SplitRender::wholeMp4_;

TEST_F(SplitRender, GnuParallelRendersThePartsAndTheJoinIsTheWholeInEveryContainer) {
    const std::string log = dir_->file("parallel.log");
    ASSERT_EQ(runLogged("cd " + quoted(dir_->path().string()) +
                            " && parallel --will-cite --halt now,fail=1 -j " +
                            std::to_string(parts) +
                            " env -u DISPLAY SDL_AUDIODRIVER=dummy "
                            "LP_NUM_THREADS=1 " +
                            quoted(KyBuildPaths::player) + " --capture p.mp4 --part {}/" +
                            std::to_string(parts) + " " + renderOptions + " ::: 1 2 3 4",
                        log),
              0)
        << textOf(log);
    // The plan was made once, by one part, and every part wrote its frames.
    const std::string said = textOf(log);
    EXPECT_EQ(linesStartingWith(said, "capture: split in 4 parts").size(), 1u) << said;
    for (int k = 1; k <= parts; ++k)
        EXPECT_NE(said.find(" frames written to p.mp4." + std::to_string(k) + "of4.mkv\n"),
                  std::string::npos)
            << said;

    // The part that made the plan encoded the whole sound track for the MP4 file meanwhile: the
    // join copies it. Without it, the join encodes the sound itself, to the same samples.
    EXPECT_TRUE(std::filesystem::exists(dir_->file("p.mp4.4parts.sound.mp4")));
    // The joins of files at once, one a core, each saying what it wrote.
    const auto join = [&](const std::vector<std::string>& files) {
        std::string command;
        for (const std::string& file : files)
            command += playerCommand() + " --join " + file + partNames("p.mp4") + " >" +
                       quoted(dir_->file(file + ".join.log")) + " 2>&1 & ";
        command += "fail=0; for job in $(jobs -p); do wait $job || fail=1; done; exit $fail";
        EXPECT_EQ(runLogged(command, dir_->file("join.log")), 0);
        for (const std::string& file : files)
            EXPECT_EQ(textOf(dir_->file(file + ".join.log")),
                      "join: 4 parts, " + std::to_string(frames) + " frames written to " + file +
                          "\n");
    };
    join({"p.mp4", "p.mkv"});
    std::filesystem::rename(dir_->file("p.mp4.4parts.sound.mp4"), dir_->file("sound.mp4"));
    join({"q.mp4"});
    std::future<Decoded> mkv = std::async(std::launch::async, decode, dir_->file("p.mkv"));
    std::future<Decoded> mp4 = std::async(std::launch::async, decode, dir_->file("p.mp4"));
    const Decoded q = decode(dir_->file("q.mp4"));
    expectTheWhole("p.mkv", mkv.get(), *wholeMkv_);
    expectTheWhole("p.mp4", mp4.get(), *wholeMp4_);
    expectTheWhole("q.mp4", q, *wholeMp4_);

    // Refused, naming the part, the file left as it was: one missing, one of another render, one
    // damaged, one twice; and a file that exists is kept unless asked to be replaced.
    // The damaged one is the largest part cut to half its length, which loses pictures however
    // the plan split the span (a part of a frame or two cut loses sound alone).
    std::string largest = "p.mp4.1of4.mkv";
    for (int k = 2; k <= parts; ++k) {
        const std::string part = "p.mp4." + std::to_string(k) + "of4.mkv";
        if (std::filesystem::file_size(dir_->file(part)) >
            std::filesystem::file_size(dir_->file(largest)))
            largest = part;
    }
    std::filesystem::copy_file(dir_->file(largest), dir_->file("cut.mkv"));
    std::filesystem::resize_file(dir_->file("cut.mkv"),
                                 std::filesystem::file_size(dir_->file("cut.mkv")) / 2);
    // A part whose sound ffmpeg cut to its first 0.2 s beside all of its pictures and tags (each
    // part holds a frame or more at 2 a second): the container's own duration says nothing of it.
    // Meanwhile, part 2 rendered at another multisampling (-m 4) on the same plan, its render's
    // line made its own: the same frames of another render.
    std::string msaaOptions = renderOptions;
    msaaOptions.replace(msaaOptions.find("-m 0"), 4, "-m 4");
    std::ofstream(dir_->file("m.mp4.4parts.plan")) << std::regex_replace(
        textOf(dir_->file("p.mp4.4parts.plan")), std::regex(" msaa 0 "), " msaa 4 ");
    EXPECT_EQ(runLogged("ffmpeg -v error -i " + quoted(dir_->file("p.mp4.2of4.mkv")) +
                            " -t 0.2 -i " + quoted(dir_->file("p.mp4.2of4.mkv")) +
                            " -map 0:v -map 1:a -c copy -map_metadata 0 " +
                            quoted(dir_->file("cutsound.mkv")) + " & " + playerCommand() +
                            " --capture m.mp4 --part 2/4 " + msaaOptions + " && wait $!",
                        dir_->file("cut.log")),
              0)
        << textOf(dir_->file("cut.log"));
    const std::string first = " p.mp4.1of4.mkv p.mp4.2of4.mkv ";
    struct Refusal {
        std::string parts;
        std::string message;
    };
    const Refusal refusals[] = {
        {first + "p.mp4.4of4.mkv", "join refused: part 3 of 4 is missing (p.mp4.3of4.mkv)\n"},
        {first + "gone.mkv p.mp4.4of4.mkv", "join refused: gone.mkv: the part is missing\n"},
        {first + "whole.mkv p.mp4.4of4.mkv",
         "join refused: whole.mkv: not a part of a split render (it has no part's tags)\n"},
        {first + "cut.mkv p.mp4.4of4.mkv", "join refused: cut.mkv: a damaged part"},
        {" p.mp4.1of4.mkv cutsound.mkv p.mp4.3of4.mkv p.mp4.4of4.mkv",
         "join refused: cutsound.mkv: a damaged part (it holds "},
        {" p.mp4.1of4.mkv m.mp4.2of4.mkv p.mp4.3of4.mkv p.mp4.4of4.mkv",
         "join refused: m.mp4.2of4.mkv: a part of another render than p.mp4.1of4.mkv's ("},
        {first + "p.mp4.2of4.mkv p.mp4.3of4.mkv p.mp4.4of4.mkv",
         "join refused: p.mp4.2of4.mkv: part 2 of 4 once more (p.mp4.2of4.mkv is too)\n"},
    };
    const std::string before = textOf(dir_->file("p.mkv"));
    // The refused joins at once (each probes its parts, a run of ffprobe each, before it refuses):
    // each log ends with its exit status.
    std::string command;
    for (std::size_t n = 0; n < std::size(refusals); ++n) {
        const std::string log = quoted(dir_->file("refused" + std::to_string(n) + ".log"));
        command += "(" + playerCommand() + " --join p.mkv --overwrite" + refusals[n].parts + " >" +
                   log + " 2>&1; echo \"exit $?\" >>" + log + ") & ";
    }
    runLogged(command + "wait", dir_->file("join.log"));
    for (std::size_t n = 0; n < std::size(refusals); ++n) {
        SCOPED_TRACE(refusals[n].parts);
        const std::string said = textOf(dir_->file("refused" + std::to_string(n) + ".log"));
        EXPECT_EQ(said.rfind(refusals[n].message, 0), 0u) << said;
        EXPECT_EQ(said.substr(said.rfind('\n', said.size() - 2) + 1), "exit 1\n") << said;
    }
    EXPECT_EQ(
        runLogged(playerCommand() + " --join p.mkv" + partNames("p.mp4"), dir_->file("join.log")),
        1);
    EXPECT_EQ(textOf(dir_->file("join.log")),
              "join refused: p.mkv: the file exists (--overwrite replaces it)\n");
    EXPECT_TRUE(textOf(dir_->file("p.mkv")) == before);
    EXPECT_FALSE(std::filesystem::exists(dir_->file("p.mkv.part")));

    // A file of the join's name made while it runs (by an ffmpeg that makes it before it starts):
    // the join is left under its staging name, and its exit status says so, as a Slurm job's
    // dependency must see.
    std::filesystem::create_directory(dir_->file("bin"));
    std::ofstream(dir_->file("bin/ffmpeg"))
        << "#!/bin/sh\n: >" << quoted(dir_->file("r.mkv")) << "\nexec "
        << quoted(commandText("command -v ffmpeg | tr -d '\\n'")) << " \"$@\"\n";
    std::filesystem::permissions(dir_->file("bin/ffmpeg"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(runLogged("PATH=" + quoted(dir_->file("bin")) + ":$PATH; " + playerCommand() +
                            " --join r.mkv" + partNames("p.mp4"),
                        dir_->file("join.log")),
              1);
    EXPECT_EQ(textOf(dir_->file("join.log")),
              "join: 4 parts, " + std::to_string(frames) +
                  " frames written to r.mkv.part; r.mkv appeared during the capture and is left "
                  "as it is\n");
    EXPECT_EQ(textOf(dir_->file("r.mkv")), "");
    EXPECT_TRUE(std::filesystem::exists(dir_->file("r.mkv.part")));
}

// As many parts as frames: a frame each. A capture of 2 s at 2 frames a second in 4 parts, its
// last part alone: the part that finds no plan makes it, of a frame a part.
TEST_F(SplitRender, AsManyPartsAsFramesHoldAFrameEach) {
    ASSERT_EQ(runLogged(playerCommand() +
                            " --capture n.mkv --part 4/4 -w 64x36 -m 0 --fps 2 --crf 0 --from 102 "
                            "--to 104",
                        dir_->file("n.log")),
              0)
        << textOf(dir_->file("n.log"));
    const std::string said = textOf(dir_->file("n.log"));
    EXPECT_EQ(linesStartingWith(said, "capture: split in 4 parts at frames 0 1 2 3 4 ").size(), 1u)
        << said;
    EXPECT_NE(said.find("1 frames written to n.mkv.4of4.mkv\n"), std::string::npos) << said;
}

// A free TCP port on the loopback interface, as the system hands one out.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (s >= 0)
            ::close(s);
        return 0;
    }
    ::close(s);
    return ntohs(address.sin_port);
}

// A single-node Slurm of its own: munged, slurmctld and slurmd started as root with their keys,
// state, logs and sockets in folder, stopped (in the reverse order) when it goes.
class LocalSlurm {
public:
    explicit LocalSlurm(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directories(folder + "/state");
        std::filesystem::create_directories(folder + "/spool");
        ::chmod(folder.c_str(), 0711);
        if (runLogged("mungekey -c -k " + quoted(folder + "/munge.key"),
                      folder + "/mungekey.log") != 0)
            throw std::runtime_error("mungekey failed: " + textOf(folder + "/mungekey.log"));
        const std::string socket = folder + "/munge.socket";
        munged_ = startQuietProgram(
            {"munged", "-F", "-f", "--socket=" + socket, "--key-file=" + folder + "/munge.key",
             "--log-file=" + folder + "/munged.log", "--pid-file=" + folder + "/munged.pid",
             "--seed-file=" + folder + "/munged.seed"});
        // Two ports the system hands out, told apart.
        const int controllerPort = freePort();
        int nodePort = freePort();
        while (nodePort == controllerPort && controllerPort != 0)
            nodePort = freePort();
        if (controllerPort == 0 || nodePort == 0)
            throw std::runtime_error("no free port on the loopback interface");
        std::ofstream(conf()) << "ClusterName=kytest\n"
                                 "SlurmctldHost=localhost\n"
                                 "SlurmUser=root\n"
                                 "SlurmdUser=root\n"
                              << "SlurmctldPort=" << controllerPort << "\n"
                              << "SlurmdPort=" << nodePort << "\n"
                              << "AuthType=auth/munge\nCredType=cred/munge\n"
                              << "AuthInfo=socket=" << socket << "\n"
                              << "StateSaveLocation=" << folder << "/state\n"
                              << "SlurmdSpoolDir=" << folder << "/spool\n"
                              << "SlurmctldPidFile=" << folder << "/slurmctld.pid\n"
                              << "SlurmdPidFile=" << folder << "/slurmd.pid\n"
                              << "SlurmctldLogFile=" << folder << "/slurmctld.log\n"
                              << "SlurmdLogFile=" << folder << "/slurmd.log\n"
                              << "ProctrackType=proctrack/linuxproc\n"
                                 "TaskPlugin=task/none\n"
                                 "SelectType=select/cons_tres\n"
                                 "SelectTypeParameters=CR_Core\n"
                                 "ReturnToService=2\n"
                                 // Finished jobs are never purged: "sbatch --wait" then asks
                                 // every 2 s whether its job has ended (it quadruples the wait
                                 // between asks, up to 32 s, while that stays below half the
                                 // time finished jobs are kept).
                                 "MinJobAge=0\n"
                                 "SchedulerType=sched/builtin\n"
                                 // A job is placed as soon as it can run: by default the
                                 // scheduling of batch jobs waits up to 3 s after the event
                                 // that lets them run (a submission, a task's end), which only
                                 // spares a busy cluster's controller.
                                 "SchedulerParameters=batch_sched_delay=0\n"
                                 "JobAcctGatherType=jobacct_gather/none\n"
                                 "AccountingStorageType=accounting_storage/none\n"
                                 "MpiDefault=none\n"
                                 "NodeName=localhost NodeAddr=127.0.0.1 CPUs="
                              << parts
                              << " State=UNKNOWN\n"
                                 "PartitionName=test Nodes=localhost Default=YES "
                                 "MaxTime=INFINITE State=UP\n";
        // The daemons once munged answers: a credential made and read back.
        if (!eventually(
                [&] {
                    return runLogged("munge -S " + quoted(socket) + " -n | unmunge -S " +
                                         quoted(socket),
                                     folder + "/munge-check.log") == 0;
                },
                milliseconds(20000)))
            throw std::runtime_error("munged did not start: " + textOf(folder + "/munged.log"));
        slurmctld_ = startQuietProgram({"slurmctld", "-D", "-i", "-f", conf()});
        slurmd_ = startQuietProgram({"slurmd", "-D", "-f", conf(), "-N", "localhost"});
        // Ready once the node takes jobs.
        if (!eventually(
                [&] {
                    return runLogged(environment() + " sinfo -h -o %t | grep -qx idle",
                                     folder + "/sinfo.log") == 0;
                },
                milliseconds(60000)))
            throw std::runtime_error("Slurm did not start: " + textOf(folder + "/slurmctld.log") +
                                     textOf(folder + "/slurmd.log"));
    }
    ~LocalSlurm() {
        for (const pid_t pid : {slurmd_, slurmctld_, munged_}) {
            if (pid > 0)
                endChild(pid);
        }
    }
    LocalSlurm(const LocalSlurm&) = delete;
    LocalSlurm& operator=(const LocalSlurm&) = delete;

    std::string conf() const { return folder_ + "/slurm.conf"; }
    // The environment of Slurm's commands for this cluster.
    std::string environment() const { return "SLURM_CONF=" + quoted(conf()); }

private:
    std::string folder_;
    pid_t munged_ = -1;
    pid_t slurmctld_ = -1;
    pid_t slurmd_ = -1;
};

TEST_F(SplitRender, SlurmRunsThePartsAsAnArrayJobAndAFailedPartAgainAlone) {
    ASSERT_EQ(::geteuid(), 0u) << "the Slurm daemons run as root: run the test as root";
    const LocalSlurm slurm(dir_->file("slurm"));
    const std::string submit = "cd " + quoted(dir_->path().string()) + " && " +
                               slurm.environment() + " SDL_AUDIODRIVER=dummy " +
                               quoted(KyBuildPaths::slurmRender) + " --wait --player " +
                               quoted(KyBuildPaths::player);
    const std::string log = dir_->file("slurm.log");

    // Part 3 fails: a folder has the name its video is written under. The join runs all the same,
    // once every task has ended, and names the part; the script ends with the join's status.
    std::filesystem::create_directory(dir_->file("s.mkv.3of4.mkv.part"));
    EXPECT_EQ(runLogged(submit + " s.mkv " + renderOptions, log), 1)
        << textOf(log) << textOf(dir_->file("s.mkv.join.log"));
    EXPECT_EQ(textOf(dir_->file("s.mkv.join.log")),
              "join refused: s.mkv.3of4.mkv: the part is missing\n");
    for (int k = 1; k <= parts; ++k) {
        const std::string said = textOf(dir_->file("s.mkv.part" + std::to_string(k) + ".log"));
        EXPECT_EQ(said.find("frames written to s.mkv." + std::to_string(k) + "of4.mkv") !=
                      std::string::npos,
                  k != 3)
            << said;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_->file("s.mkv")));

    // Run again alone, on the plan the others made, it joins with theirs into the whole.
    std::filesystem::remove(dir_->file("s.mkv.3of4.mkv.part"));
    ASSERT_EQ(runLogged(submit + " --only 3 s.mkv " + renderOptions, log), 0)
        << textOf(log) << textOf(dir_->file("s.mkv.join.log"));
    const std::string again = textOf(dir_->file("s.mkv.part3.log"));
    EXPECT_NE(again.find("frames written to s.mkv.3of4.mkv"), std::string::npos) << again;
    EXPECT_EQ(again.find("capture: split"), std::string::npos) << again;
    EXPECT_EQ(textOf(dir_->file("s.mkv.join.log")),
              "join: 4 parts, " + std::to_string(frames) + " frames written to s.mkv\n");
    expectTheWhole("s.mkv", *wholeMkv_);
}

} // namespace

} // namespace split_render_program_test
