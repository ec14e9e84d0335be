// "player --watch DIR" end to end: the production played from a folder of its own files, each
// saved change shown at the same time without a restart, a broken version refused while the last
// good one plays on, and the maker's keys.

#include "tests/player/audio/music_fixtures.h"
#include "tests/player/linux/program/player_program_fixture.h"
#include "tests/player/watch/watched_production.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace watch_program_test {

namespace {

using namespace FrontEndTest;

const Colour white{255, 255, 255};
const Colour cyan{0, 255, 255};

class WatchProgram : public PlayerProgramFixture {
protected:
    void SetUp() override {
        PlayerProgramFixture::SetUp();
        std::filesystem::create_directories(folder("shaders"));
        std::filesystem::create_directories(folder("pictures"));
        dir_.write("production/" + std::string(watchedVertexStage), quadVertexStage());
        dir_.write("production/" + std::string(watchedFragmentStage),
                   fragmentStage("vec4(1.0, 0.0, 0.0, 1.0)"));
        writePicture(folder(watchedPicture), "#ffff00");
        writeProduction();
    }

    // The watched production (see writeWatchedProduction) with the music named music, black for
    // its first second only: every test waits for the quad's picture after it, and the loop of
    // the block at the start is watched for longer than the block.
    void writeProduction(const std::string& music = "") {
        writeWatchedProduction(folder(""), title, 60000, false, music, false, blackMs);
    }

    static constexpr std::uint64_t blackMs = 1000;

    std::string folder(const std::string& name) const { return dir_.file("production/" + name); }

    void startWatching() { start({"-w", "640x360", "-m", "0", "--watch", "production"}); }

    // Waits until standard error holds a line that begins with prefix (after "player: ") and
    // names file (a change saved with others may be reloaded with them).
    void expectLine(const std::string& prefix, const std::string& file = "",
                    milliseconds timeout = stepTimeout) {
        const auto found = [&] {
            for (const std::string& line :
                 linesStartingWith(player_->standardError(), "player: " + prefix)) {
                if (line.find(file) != std::string::npos)
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(eventually([&] { return found() || !player_->running(); }, timeout) && found())
            << "expected a line \"" << prefix << "\" naming " << file << "; " << programState();
    }

    // Waits until standard error holds count lines that begin with prefix (after "player: ").
    void expectLines(const std::string& prefix, std::size_t count) {
        const auto found = [&] {
            return linesStartingWith(player_->standardError(), "player: " + prefix).size() >=
                   count;
        };
        ASSERT_TRUE(eventually([&] { return found() || !player_->running(); }, stepTimeout) &&
                    found())
            << "expected " << count << " lines \"" << prefix << "\"; " << programState();
    }

    // Waits until the screen's top left corner shows a refused save's text over the picture of
    // colour (light letters on a box darker than the picture), or, with shown false, the plain
    // picture of colour all over it.
    void expectCorner(bool shown, const Colour& colour) {
        const auto matches = [&] {
            const std::vector<unsigned char> rgb = screen_.area(0, 0, 96, 24);
            bool letters = false;
            bool darker = false;
            bool plain = !rgb.empty();
            for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
                const Colour seen{rgb[at], rgb[at + 1], rgb[at + 2]};
                letters = letters || near(seen, white);
                darker = darker || seen.red + seen.green + seen.blue <
                                       (colour.red + colour.green + colour.blue) / 2;
                plain = plain && near(seen, colour);
            }
            return shown ? letters && darker : plain;
        };
        ASSERT_TRUE(eventually([&] { return matches() || !player_->running(); }, stepTimeout) &&
                    matches())
            << (shown ? "expected a refusal's text" : "expected the plain picture")
            << " in the corner; " << programState();
    }

    // Saves the fragment stage with the colour expression.
    void saveFragment(const std::string& colour) {
        saveAsAnEditorDoes(folder(watchedFragmentStage), fragmentStage(colour));
    }
};

// Saves taken while the production plays (the folder's watcher, the reload's decoding and its
// stepped uploads beside the frames): run in the ThreadSanitizer build too.
class WatchProgramThreads : public WatchProgram {};

// A shader's colour changes, a broken save is refused with the compiler's lines (said and shown in
// the picture's corner) while the last good picture stays, the mended save takes over (the corner
// plain again), the picture it samples is saved anew, and a new
// demo.demo replaces the production at the same time (after 1 s: its first block never shows).
TEST_F(WatchProgramThreads, SavedChangesShowAtTheSameTimeAndABrokenSaveKeepsTheLastGoodVersion) {
    startWatching();
    expectColour(red, startTimeout);

    saveFragment("vec4(0.0, 1.0, 0.0, 1.0)");
    expectColour(green);
    expectLine("reloaded ", watchedFragmentStage);

    saveFragment("vec4(0.0, 0.0, 1.0, 1.0) +");
    expectLine("shaders/colour-f.glsl: not reloaded, the last good version plays on");
    const std::string error = player_->standardError();
    EXPECT_NE(error.find("colour-f.glsl"), error.rfind("not reloaded")) << error;
    EXPECT_NE(error.find("error"), std::string::npos) << "the compiler's lines: " << error;
    expectColour(green, milliseconds(0));
    expectCorner(true, green);

    saveFragment("vec4(0.0, 0.0, 1.0, 1.0)");
    expectColour(blue);
    expectCorner(false, blue);

    saveFragment("texture2D(u_texture, vec2(0.5))");
    expectColour(yellow);
    writePicture(folder(watchedPicture), "#00ffff");
    expectColour(cyan);
    expectLine("reloaded ", watchedPicture);

    writeColourProject(folder("demo.demo"), 60000, {{0, 1000, 0, 0, 0}, {1000, 59000, 1, 1, 1}});
    expectColour(white);
    expectLine("reloaded ", "demo.demo");
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// A shader already broken when the watch starts: its compiler's lines go to standard error and over
// the picture (light letters on a dark box in the corner) as a later broken save's do, until the
// mended save takes over.
TEST_F(WatchProgram, AShaderBrokenAtTheStartIsNamedOverThePicture) {
    dir_.write("production/" + std::string(watchedFragmentStage),
               fragmentStage("vec4(0.0, 0.0, 1.0, 1.0) +"));
    startWatching();
    expectLine("shaders/colour-f.glsl: ", "error", startTimeout);
    expectCorner(true, white);

    saveFragment("vec4(0.0, 0.0, 1.0, 1.0)");
    expectColour(blue);
    expectCorner(false, blue);
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// r reads everything again; Home goes to the start (black until 1 s) and l loops the block there
// until it is pressed again.
TEST_F(WatchProgram, MakersKeysReloadGoHomeAndLoopTheBlock) {
    startWatching();
    expectColour(red, startTimeout);
    press("r");
    expectLine("reloaded everything in ");
    press("space Home");
    expectColour(black);
    press("l");
    expectLine("looping 0.000 s to 1.000 s");
    press("space");
    std::this_thread::sleep_for(milliseconds(blackMs + 500));
    expectColour(black, milliseconds(0)); // without the loop the quad would show from 1 s on
    press("l");
    expectLine("loop off");
    expectColour(red);
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// Saves of files the production does not read reload nothing and are not named; the folder renamed
// away is said gone, and renamed back (with a change made meanwhile) read again as a whole; a file
// it reads removed is said at once, and the last good version plays on.
TEST_F(WatchProgram, TheFolderIsFollowedUnderItsNameAndOnlyFilesItReadsCount) {
    startWatching();
    expectColour(red, startTimeout);
    dir_.write("production/notes.txt", "notes");
    dir_.write("production/notes.swp", "swap");
    dir_.write("production/shaders/sedX1y2z3", "sed's own");
    saveFragment("vec4(0.0, 1.0, 0.0, 1.0)");
    expectColour(green);
    expectLine("reloaded shaders/colour-f.glsl in ");

    const std::string away = dir_.file("away");
    std::filesystem::rename(dir_.file("production"), away);
    expectLine("production: the folder is gone");
    saveAsAnEditorDoes(away + "/" + watchedFragmentStage,
                       fragmentStage("vec4(0.0, 0.0, 1.0, 1.0)"));
    std::filesystem::rename(away, dir_.file("production"));
    expectColour(blue);
    expectLine("reloaded the folder in ");
    // Deleted file by file (rm -r) and made again as a copy: the removals went with the folder.
    std::filesystem::copy(dir_.file("production"), away, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(dir_.file("production"));
    expectLines("production: the folder is gone", 2);
    std::filesystem::copy(away, dir_.file("production"), std::filesystem::copy_options::recursive);
    expectLines("reloaded the folder in ", 2);
    expectColour(blue, milliseconds(0));
    EXPECT_EQ(player_->standardError().find("(removed)"), std::string::npos)
        << player_->standardError();

    std::filesystem::remove(folder(watchedFragmentStage));
    expectLine("shaders/colour-f.glsl (removed): not reloaded, the last good version plays on");
    expectColour(blue, milliseconds(0));
    const std::string error = player_->standardError();
    for (const char* unread : {"notes", "sedX"})
        EXPECT_EQ(error.find(unread), std::string::npos) << unread << " named: " << error;
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// A folder given as a link (no '/' at its end) is watched; "--to" stops the play on the part's last
// frame (red, where green follows), where a reload, which takes longer than the part, finds it.
TEST_F(WatchProgram, ALinkedFolderIsWatchedAndThePlayStopsAtTo) {
    const std::vector<ColourBlock> blocks = {{0, 3000, 1, 0, 0}, {3000, 57000, 0, 1, 0}};
    writeColourProject(folder("demo.demo"), 60000, blocks);
    std::filesystem::create_directory_symlink("production", dir_.file("link"));
    start({"-w", "640x360", "-m", "0", "--watch", "link", "--from", "2.98", "--to", "3"});
    expectColour(red, startTimeout);
    writeColourProject(folder("demo.demo"), 60000, blocks);
    expectLine("reloaded demo.demo in ");
    expectColour(red, milliseconds(0));
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

// Music below the folder (in the working directory), replaced by a copy that keeps the old one's
// time (cp -p, here of no music at all): no save the watch sees, and unchanged by its time; r reads
// it again all the same, and the new music's fault refuses the version.
TEST_F(WatchProgram, RReadsMusicCopiedWithItsTimeKept) {
    dir_.write("music.ogg", MusicTest::fileContents(MusicTest::makeOgg(dir_, MusicTest::blip)));
    writeProduction("music.ogg");
    startWatching();
    expectColour(red, startTimeout);
    dir_.write("other.ogg", "no music");
    run("touch -r " + quoted(dir_.file("music.ogg")) + " " + quoted(dir_.file("other.ogg")) +
        " && cp -p " + quoted(dir_.file("other.ogg")) + " " + quoted(dir_.file("music.ogg")));
    press("r");
    expectLine("everything: not reloaded, the last good version plays on");
    expectLine("music.ogg: ");
    EXPECT_EQ(quit(), 0) << player_->standardError();
}

} // namespace

} // namespace watch_program_test
