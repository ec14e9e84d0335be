// Reloads of a small production on a context: each kind of saved change (a shader, a picture, a
// model, demo.demo) takes over at the same time with what changed built anew, a broken save leaves
// the playing version untouched, and a hundred reloads of each kind leave the live GL objects (as
// GL names them) where the first left them, and the memory within a bound.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/scene_cache.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/pictures/decoded_pictures.h"
#include "gfx/pictures/image_queue.h"
#include "gfx/state/gl_state_cache.h"
#include "player/front_end/project_loading.h"
#include "player/player.h"
#include "player/watch/files/watched_stack.h"
#include "player/watch/loop/maker_loop.h"
#include "player/watch/reload/kept_music.h"
#include "player/watch/reload/picture_uploads.h"
#include "player/watch/reload/production_reload.h"
#include "player/watch/reload/reload_log.h"
#include "tests/player/watch/watched_production.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/read_all.h"
#include "tests/support/scratch_directory.h"
#include "tools/make_sample/creature_model.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KY_UNDER_ASAN 1
#endif
#if KY_UNDER_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace production_reload_test {

namespace {

using namespace FrontEndTest;
using KyWatch::PlayingProduction;

constexpr int reloadsOfEachKind = 100;

// The GL objects alive: every name up to a bound that GL says is an object of a kind the player
// makes.
std::size_t liveGlObjects() {
    constexpr GLuint names = 20000;
    std::size_t live = 0;
    for (GLuint name = 1; name <= names; ++name) {
        live += glIsTexture(name) + glIsBuffer(name) + glIsProgram(name) + glIsShader(name) +
                glIsFramebufferEXT(name) + glIsRenderbufferEXT(name);
    }
    return live;
}

// The bytes the program holds allocated now (the sanitizer's count under AddressSanitizer), once
// the driver has finished the frames asked of it: a driver that draws in threads of its own (as
// llvmpipe does unless LP_NUM_THREADS is 0) holds a frame's working memory until it is drawn.
std::size_t allocatedBytes() {
    glFinish();
#if KY_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return ::mallinfo2().uordblks;
#endif
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// Long enough that a test playing by the clock (a picture decoded beside the play on a loaded
// machine) never reaches the end, where the play stops.
constexpr std::uint64_t watchedLengthMs = 3600000;

class ProductionReload : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        if (IsSkipped())
            return;
        previous_ = Kyen::globalFileSystem();
        for (const char* folder : {"shaders", "pictures", "models"})
            std::filesystem::create_directories(dir_.file(folder));
        dir_.write(watchedVertexStage, quadVertexStage());
        dir_.write(watchedFragmentStage, fragmentStage("texture2D(u_texture, vec2(0.5))"));
        // Two pictures and two encodings of one model to save in turn.
        writePicture(dir_.file("yellow.png"), "#ffff00");
        writePicture(dir_.file("cyan.png"), "#00ffff");
        pictures_ = {fileText(dir_.file("yellow.png")), fileText(dir_.file("cyan.png"))};
        using Kyed::Effect::Kym::KymEncoding;
        models_ = {SampleProduction::buildCreatureModel(KymEncoding::Text),
                   SampleProduction::buildCreatureModel(KymEncoding::Binary)};
        dir_.write(watchedPicture, pictures_[0]);
        dir_.write(watchedModel, models_[0]);
        writeWatchedProduction(dir_.path().string(), "watched", watchedLengthMs, true);
        KyWatch::makeWatchedStack(dir_.path().string());

        playing_.project = loadProject("demo.demo", {}, music_.opener());
        playing_.player = std::make_unique<Player>(*playing_.project);
        setUp_(*playing_.player);
        playing_.player->seek(4000);
        playing_.player->render();
    }

    void TearDown() override {
        playing_.player.reset();
        playing_.project.reset();
        Kyen::setGlobalFileSystem(previous_);
    }

    KyWatch::ReloadOutcome reload() {
        return KyWatch::reloadProduction(playing_, "demo.demo", music_, log_, setUp_);
    }

    // A maker's loop over the folder and the playing version, its lines written to lines.
    std::unique_ptr<KyWatch::MakerLoop> watch(std::ostringstream& lines) {
        const auto stack =
            std::dynamic_pointer_cast<Kyen::FileSystemStack>(Kyen::globalFileSystem());
        if (stack == nullptr)
            throw std::logic_error("the folder is not read through a stack");
        return std::make_unique<KyWatch::MakerLoop>(dir_.path().string(),
                                                    KyWatch::watchedFolder(*stack), playing_,
                                                    music_, setUp_, "player", lines);
    }
    // Plays frames of maker's loop until lines tell of a reload; returns how many of them the
    // maker's loop left with textures of a reload's pictures still being made.
    int playUntilReloaded(KyWatch::MakerLoop& maker, const std::ostringstream& lines) {
        int uploading = 0;
        while (lines.str().find("reloaded") == std::string::npos) {
            maker.beforeFrame();
            uploading += maker.uploadingBetweenFrames();
            playing_.player->tick();
            centre();
        }
        return uploading;
    }

    // Saves the watched picture as a picture of colour large enough to take a while to decode and
    // upload (64 MB of pixels), small enough to stay cheap.
    void saveLargePicture(const std::string& colour) {
        const std::string large = dir_.file("large.png");
        run("convert -size 4096x4096 " + quoted("xc:" + colour) + " " + quoted("PNG24:" + large));
        run("mv -f " + quoted(large) + " " + quoted(dir_.file(watchedPicture)));
    }

    // The key of the playing version's load of the watched picture, alive (the loads recorded
    // since the texture cache was made are those of every test before too).
    static TextureCacheKey liveLoadOfWatchedPicture() {
        std::vector<TextureCacheKey> loads = TextureCache::instance().keys(GL_TEXTURE_2D);
        loads.erase(
            std::remove_if(loads.begin(), loads.end(),
                           [](const TextureCacheKey& key) { return key.name != watchedPicture; }),
            loads.end());
        if (loads.size() != 1u)
            throw std::logic_error("the watched picture is not loaded once");
        return loads[0];
    }

    // The frame's centre as drawn now.
    KyTest::Rgba8 centre() {
        glStateCache.bindFramebuffer(0);
        glStateCache.setViewport({0, 0, window().width(), window().height()});
        playing_.player->render();
        return KyTest::readBackBufferPixel(window().width() / 2, window().height() / 2);
    }

    ScratchDirectory dir_;
    std::shared_ptr<Kyen::FileSystem> previous_;
    std::vector<std::string> pictures_;
    std::vector<std::string> models_;
    KyWatch::KeptMusic music_{
        [](const std::string& name, Kyen::FileSystem&) -> std::unique_ptr<MusicOutput> {
            throw std::runtime_error(name + ": no music in this test");
        }};
    KyWatch::ReloadLog log_;
    std::function<void(Player&)> setUp_ = [](Player& player) { player.setRenderSize(64, 36); };
    PlayingProduction playing_;
};

TEST_F(ProductionReload, EachKindOfSaveTakesOverAtTheSameTimeAndABrokenOneChangesNothing) {
    EXPECT_EQ(centre(), (KyTest::Rgba8{255, 255, 0, 255}));
    const Kyed::Project* first = playing_.project.get();

    dir_.write(watchedPicture, pictures_[1]);
    KyWatch::ReloadOutcome outcome = reload();
    ASSERT_TRUE(outcome.taken) << ::testing::PrintToString(outcome.reasons);
    EXPECT_NE(playing_.project.get(), first);
    EXPECT_EQ(playing_.project->currentTimeMs(), 4000u);
    EXPECT_EQ(centre(), (KyTest::Rgba8{0, 255, 255, 255}));

    EXPECT_EQ(outcome.warnings, std::vector<std::string>{});

    // A shader without the uniform the project sets is taken, with a warning that names both.
    dir_.write(watchedFragmentStage, fragmentStage("vec4(1.0, 0.0, 1.0, 1.0)"));
    outcome = reload();
    ASSERT_TRUE(outcome.taken);
    EXPECT_EQ(centre(), (KyTest::Rgba8{255, 0, 255, 255}));
    ASSERT_EQ(outcome.warnings.size(), 1u) << ::testing::PrintToString(outcome.warnings);
    EXPECT_NE(outcome.warnings[0].find("\"u_texture\""), std::string::npos) << outcome.warnings[0];
    EXPECT_NE(outcome.warnings[0].find(watchedFragmentStage), std::string::npos)
        << outcome.warnings[0];
    // Saved so while the play is where the quad is not drawn (the black block): warned of all the
    // same.
    playing_.player->seek(1000);
    dir_.write(watchedFragmentStage, fragmentStage("vec4(0.0, 1.0, 1.0, 1.0)"));
    outcome = reload();
    ASSERT_TRUE(outcome.taken);
    ASSERT_EQ(outcome.warnings.size(), 1u) << ::testing::PrintToString(outcome.warnings);
    EXPECT_NE(outcome.warnings[0].find("\"u_texture\""), std::string::npos) << outcome.warnings[0];
    playing_.player->seek(4000);
    dir_.write(watchedFragmentStage, fragmentStage("vec4(1.0, 0.0, 1.0, 1.0)"));
    ASSERT_TRUE(reload().taken);
    EXPECT_EQ(centre(), (KyTest::Rgba8{255, 0, 255, 255}));

    // The model saved anew is read again: the scene of its new time replaces the old one.
    const std::string model = dir_.file(watchedModel);
    const std::int64_t before = Kyen::globalFileSystem()->modifiedTime(watchedModel);
    dir_.write(watchedModel, models_[1]);
    const std::int64_t after = Kyen::globalFileSystem()->modifiedTime(watchedModel);
    ASSERT_NE(before, after);
    ASSERT_TRUE(reload().taken);
    EXPECT_NE(Kyed::Effect::Kym::SceneCache::find(watchedModel, after), nullptr);
    EXPECT_EQ(Kyed::Effect::Kym::SceneCache::find(watchedModel, before), nullptr);

    // Broken saves: the playing version stays, the reasons name the file.
    const Kyed::Project* good = playing_.project.get();
    // Each reason once, naming the file and, for a damaged stream, where it stopped.
    const struct {
        const char* file;
        std::string bytes;
        const char* where;
    } broken[] = {
        {watchedFragmentStage, fragmentStage("vec4(1.0) +"), "error"},
        {watchedFragmentStage,
         "#version 120\nvarying vec2 v_unwritten;\n"
         "void main() { gl_FragColor = vec4(v_unwritten, 0, 1); }\n",
         "v_unwritten"},
        {watchedPicture, "not a picture", "Not a JPEG file"},
        {watchedModel, "not a model", "incorrect magic"},
        {"demo.demo", "KYEDa\nnot a project\n", "stream error at line 2"},
    };
    for (const auto& save : broken) {
        const std::string kept = fileText(dir_.file(save.file));
        dir_.write(save.file, save.bytes);
        outcome = reload();
        EXPECT_FALSE(outcome.taken) << save.file;
        ASSERT_EQ(outcome.reasons.size(), 1u) << save.file;
        EXPECT_NE(outcome.reasons.front().find(save.file), std::string::npos)
            << ::testing::PrintToString(outcome.reasons);
        EXPECT_NE(outcome.reasons.front().find(save.where), std::string::npos)
            << ::testing::PrintToString(outcome.reasons);
        EXPECT_EQ(outcome.reasons.front().find(".\n"), std::string::npos)
            << ::testing::PrintToString(outcome.reasons);
        EXPECT_EQ(playing_.project.get(), good);
        EXPECT_EQ(centre(), (KyTest::Rgba8{255, 0, 255, 255})) << save.file;
        dir_.write(save.file, kept);
    }
}

// A picture decoded beside the play whose decoding failed fails the version even where the new
// version does not draw it yet (it loads its pictures when it first draws them), as a load of it
// would: the saved picture is named with the decoder's text, and the playing version stays.
TEST_F(ProductionReload, APictureThatFailedToDecodeFailsTheVersionWhereverThePlayIs) {
    writeWatchedProduction(dir_.path().string(), "watched", watchedLengthMs, true, "", true);
    ASSERT_TRUE(reload().taken);
    for (const std::uint64_t time : {1000u, 4000u}) { // the black block, then the picture's
        playing_.player->seek(time);
        const Kyed::Project* good = playing_.project.get();
        const std::string kept = fileText(dir_.file(watchedPicture));
        dir_.write(watchedPicture, "not a picture");
        auto pictures = std::make_shared<Ky::DecodedPictures>();
        const std::atomic<bool> cancelled{false};
        ASSERT_TRUE(pictures->decode(watchedPicture, *Kyen::globalFileSystem(), cancelled));
        KyWatch::ReloadOutcome outcome;
        {
            const Ky::OfferedPictures offer(pictures);
            outcome = reload();
        }
        EXPECT_FALSE(outcome.taken) << time;
        ASSERT_EQ(outcome.reasons.size(), 1u) << ::testing::PrintToString(outcome.reasons);
        EXPECT_NE(outcome.reasons.front().find(std::string(watchedPicture) + ": Not a JPEG file"),
                  std::string::npos)
            << outcome.reasons.front();
        EXPECT_EQ(playing_.project.get(), good);
        dir_.write(watchedPicture, kept);
    }
}

// Watching, a saved picture that fails to decode beside the play fails the reload while the play
// is where the picture is not drawn: the decoding's failure reaches the reload, which names it.
TEST_F(ProductionReload, APictureThatFailsBesideThePlayIsRefusedWhereItIsNotDrawn) {
    writeWatchedProduction(dir_.path().string(), "watched", watchedLengthMs, true, "", true);
    ASSERT_TRUE(reload().taken);
    playing_.player->seek(1000); // the black block
    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> maker = watch(lines);
    dir_.write(watchedPicture, "not a picture");
    playUntilReloaded(*maker, lines);
    EXPECT_NE(lines.str().find("not reloaded"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find(std::string(watchedPicture) + ": Not a JPEG file"),
              std::string::npos)
        << lines.str();
}

// A saved picture decoded beside the play is what the reload shows: its loads take the decoded
// pixels and read the file no more. The file then holds another picture under the same modified
// time, which a load that decoded it again would show.
TEST_F(ProductionReload, APictureDecodedAheadIsNotDecodedAgainByTheReload) {
    dir_.write(watchedPicture, pictures_[1]);
    auto pictures = std::make_shared<Ky::DecodedPictures>();
    const std::atomic<bool> cancelled{false};
    ASSERT_TRUE(pictures->decode(watchedPicture, *Kyen::globalFileSystem(), cancelled));
    const auto decodedAt = std::filesystem::last_write_time(dir_.file(watchedPicture));
    writePicture(dir_.file(watchedPicture), "#ff00ff");
    std::filesystem::last_write_time(dir_.file(watchedPicture), decodedAt);
    KyWatch::ReloadOutcome outcome;
    {
        const Ky::OfferedPictures offer(pictures);
        outcome = reload();
    }
    ASSERT_TRUE(outcome.taken) << ::testing::PrintToString(outcome.reasons);
    EXPECT_EQ(centre(), (KyTest::Rgba8{0, 255, 255, 255}));
    EXPECT_FALSE(pictures->holdsPicture(watchedPicture)) << "the decoded picture was not taken";
}

// Music that plays nothing and remembers where it was placed.
class PlacedMusic : public MusicOutput {
public:
    void play() override { playing_ = true; }
    void stop() override {
        playing_ = false;
        ++stops;
    }
    void seek(std::uint64_t ms) override { position_ = ms; }
    bool isPlaying() const override { return playing_; }
    std::uint64_t lengthMs() const override { return 60000; }
    std::uint32_t latencyMs() override { return 0; }
    std::uint64_t position() const override { return position_; }

    int stops = 0;

private:
    bool playing_ = false;
    std::uint64_t position_ = 0;
};

// The music stays open while its file is unchanged, is opened again when it is saved (or r asks),
// and each time plays on from the production's time.
TEST_F(ProductionReload, TheMusicIsKeptUntilItsFileIsSavedAndPlacedAtTheSameTime) {
    std::vector<PlacedMusic*> opened;
    KyWatch::KeptMusic music([&](const std::string& name, Kyen::FileSystem& fs) {
        if (fs.openRead(name.c_str(), nullptr) == nullptr)
            throw std::runtime_error(name + ": missing");
        auto made = std::make_unique<PlacedMusic>();
        opened.push_back(made.get());
        return std::unique_ptr<MusicOutput>(std::move(made));
    });
    dir_.write("music.ogg", "first");
    writeWatchedProduction(dir_.path().string(), "watched", watchedLengthMs, true, "music.ogg");
    playing_.player.reset();
    playing_.project = loadProject("demo.demo", {}, music.opener());
    playing_.player = std::make_unique<Player>(*playing_.project);
    playing_.player->seek(4000);
    playing_.player->play();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened.back()->isPlaying());

    const auto reloadWith = [&] {
        return KyWatch::reloadProduction(playing_, "demo.demo", music, log_, setUp_);
    };
    // The play's time runs on through each reload. The reload's time is measured to its very end,
    // after the new version took over at the time of its reading's end (the old version is let go
    // after that, which a loaded machine may make take a while): half of it ran on at least, where
    // a clock standing still through the reload runs on by nothing.
    const auto expectTimeRanOn = [&](std::uint64_t before, const KyWatch::ReloadOutcome& outcome) {
        EXPECT_GE(playing_.project->currentTimeMs(),
                  before + static_cast<std::uint64_t>(outcome.milliseconds / 2));
    };
    dir_.write(watchedPicture, pictures_[1]);
    std::uint64_t before = playing_.project->currentTimeMs();
    KyWatch::ReloadOutcome outcome = reloadWith();
    ASSERT_TRUE(outcome.taken);
    expectTimeRanOn(before, outcome);
    EXPECT_EQ(opened.size(), 1u) << "the music was opened again for a picture";
    EXPECT_TRUE(opened.back()->isPlaying());
    EXPECT_EQ(opened.back()->position(), playing_.project->currentTimeMs());
    EXPECT_EQ(opened.back()->stops, 0) << "the music played on through the reload";

    dir_.write("music.ogg", "second");
    before = playing_.project->currentTimeMs();
    outcome = reloadWith();
    ASSERT_TRUE(outcome.taken);
    expectTimeRanOn(before, outcome);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened.back()->isPlaying());
    EXPECT_EQ(opened.back()->position(), playing_.project->currentTimeMs());

    // A refused version leaves the music playing, its time running on.
    dir_.write(watchedFragmentStage, "broken");
    before = playing_.project->currentTimeMs();
    outcome = reloadWith();
    ASSERT_FALSE(outcome.taken);
    expectTimeRanOn(before, outcome);
    EXPECT_TRUE(opened.back()->isPlaying());
    EXPECT_EQ(opened.back()->stops, 0);

    dir_.write(watchedFragmentStage, fragmentStage("vec4(1.0)"));
    // Saved with the time of the file it replaced (cp -p): read again for its save all the same,
    // and only for its own.
    const auto time = std::filesystem::last_write_time(dir_.file("music.ogg"));
    dir_.write("music.ogg", "third");
    std::filesystem::last_write_time(dir_.file("music.ogg"), time);
    music.reopenIfAmong({"demo.demo", "shaders/music.ogg"});
    ASSERT_TRUE(reloadWith().taken);
    EXPECT_EQ(opened.size(), 2u);
    music.reopenIfAmong({"music.ogg"});
    ASSERT_TRUE(reloadWith().taken);
    EXPECT_EQ(opened.size(), 3u);

    music.reopenNext();
    ASSERT_TRUE(reloadWith().taken);
    EXPECT_EQ(opened.size(), 4u);
    playing_.player.reset();
    playing_.project.reset();
}

// A picture saved while playing is decoded beside the play: the frames go on from the playing
// version until the new one takes over in a later frame. A save while a picture is decoded joins
// that reload: the last save is what shows.
TEST_F(ProductionReload, APictureSavedWhilePlayingIsDecodedBesideThePlay) {
    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> watching = watch(lines);
    KyWatch::MakerLoop& maker = *watching;
    playing_.player->play();
    const KyTest::Rgba8 yellow{255, 255, 0, 255};
    ASSERT_EQ(centre(), yellow);
    const auto saveLarge = [&](const std::string& colour) { saveLargePicture(colour); };
    const auto frame = [&] {
        maker.beforeFrame();
        playing_.player->tick();
        return centre();
    };

    saveLarge("#00ffff");
    int framesWhileDecoding = 0;
    int framesWhileUploading = 0;
    while (lines.str().find("reloaded") == std::string::npos) {
        const bool uploading = maker.uploadingBetweenFrames();
        const KyTest::Rgba8 shown = frame();
        if (maker.decodingBeside()) {
            ++framesWhileDecoding;
            EXPECT_EQ(shown, yellow);
        }
        // A frame drawn after a step of the upload, before the last: the old picture still.
        if (uploading && maker.uploadingBetweenFrames()) {
            ++framesWhileUploading;
            EXPECT_EQ(shown, yellow);
        }
    }
    EXPECT_GE(framesWhileDecoding, 1);
    // The picture's 64 MB and its levels go up a part in each frame.
    EXPECT_GE(framesWhileUploading, 3);
    ::testing::Test::RecordProperty("framesWhileDecoding", framesWhileDecoding);
    EXPECT_EQ(centre(), (KyTest::Rgba8{0, 255, 255, 255})) << lines.str();
    EXPECT_TRUE(playing_.player->isPlaying());

    lines.str("");
    saveLarge("#ff00ff");
    while (!maker.decodingBeside())
        frame();
    writePicture(dir_.file("small.png"), "#ffffff");
    run("mv -f " + quoted(dir_.file("small.png")) + " " + quoted(dir_.file(watchedPicture)));
    const KyTest::Rgba8 white{255, 255, 255, 255};
    while (frame() != white || maker.decodingBeside())
        ASSERT_EQ(lines.str().find("not reloaded"), std::string::npos) << lines.str();
    EXPECT_EQ(lines.str().find("not reloaded"), std::string::npos) << lines.str();
}

// A save of no picture while a saved picture is made joins that reload: the picture's work goes
// on rather than start again, and both show. (Started again at each save, a large picture would
// never show while saves came faster than it is made.)
TEST_F(ProductionReload, ASaveOfNoPictureJoinsThePicturesReloadWithoutStartingItAgain) {
    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> maker = watch(lines);
    playing_.player->play();
    saveLargePicture("#ff00ff");
    bool uploading = false;
    while (lines.str().find(watchedPicture) == std::string::npos) {
        maker->beforeFrame();
        playing_.player->tick();
        centre();
        if (maker->uploadingBetweenFrames() && !uploading) {
            // Magenta through this stage is cyan.
            dir_.write(watchedFragmentStage, fragmentStage("texture2D(u_texture, vec2(0.5)).grba"));
            uploading = true;
        }
        ASSERT_FALSE(uploading && maker->decodingBeside()) << "the picture's reload started again";
    }
    ASSERT_TRUE(uploading);
    // Saved too late to join it, the stage shows in a reload of its own.
    if (lines.str().find(watchedFragmentStage) == std::string::npos) {
        lines.str("");
        playUntilReloaded(*maker, lines);
    }
    EXPECT_EQ(centre(), (KyTest::Rgba8{0, 255, 255, 255})) << lines.str();
}

// The textures of a decoded picture are made again, in steps, for each load of its file that the
// playing version made, once for a load and a request of the image queue that make the same
// texture; a load takes one only with the same file name, time, format and parameters.
TEST_F(ProductionReload, ATextureMadeAheadIsTakenOnlyByALoadOfTheSameFileTimeAndParameters) {
    const std::vector<TextureCacheKey> loads =
        TextureCache::instance().loadsOf(watchedPicture, GL_TEXTURE_2D);
    ASSERT_EQ(loads.size(), 1u);
    const TextureCacheKey& load = loads[0];
    dir_.write(watchedPicture, pictures_[1]);
    const std::shared_ptr<Kyen::FileSystem> files = Kyen::globalFileSystem();
    auto pictures = std::make_shared<Ky::DecodedPictures>();
    const std::atomic<bool> cancelled{false};
    ASSERT_TRUE(pictures->decode(watchedPicture, *files, cancelled));
    // The playing version asks for the saved file again as it loaded it (its scene nearing), in
    // the background: the request and the load are one texture, made (and its memory taken) once.
    const int asked = Ky::ImageQueue::instance().requestTexture2d(watchedPicture, load.params,
                                                                  load.internalFormat, true);
    ASSERT_GE(asked, 0);

    KyWatch::PictureUploads uploads(pictures);
    int steps = 1;
    while (!uploads.step(16))
        ++steps;
    EXPECT_GT(steps, 3);
    const std::vector<KyWatch::PictureUploads::Entered> entered = uploads.enter();
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].name, watchedPicture);
    const std::vector<std::shared_ptr<Ky::Texture>> made = {entered[0].texture};
    const auto loaded = [&](const Ky::TextureParams& params, std::uint32_t internalFormat) {
        return Ky::Texture::load2d(watchedPicture, params, internalFormat, true, *files);
    };
    EXPECT_EQ(loaded(load.params, load.internalFormat), made[0]);
    EXPECT_NE(loaded(load.params, GL_RGB8), made[0]);
    Ky::TextureParams others = load.params;
    others.srgb = !others.srgb;
    EXPECT_NE(loaded(others, load.internalFormat), made[0]);
    const auto time = std::filesystem::last_write_time(dir_.file(watchedPicture));
    std::filesystem::last_write_time(dir_.file(watchedPicture), time + std::chrono::seconds(1));
    EXPECT_NE(loaded(load.params, load.internalFormat), made[0]);
    Ky::ImageQueue::instance().takeTexture(asked);
}

// A saved picture's textures are also made for a load of the file made before and gone (a scene
// that has passed) and for a request of the image queue not taken yet (a node loading in the
// background), and they are held after the reload: the new version makes those loads later, as
// their scenes near, and takes the textures from the cache instead of decoding and uploading the
// picture within a frame.
TEST_F(ProductionReload, ASavedPictureIsMadeAheadForLoadsGoneOrNotTakenAndHeldForThem) {
    const std::shared_ptr<Kyen::FileSystem> files = Kyen::globalFileSystem();
    Ky::TextureParams gone = Ky::TextureParams::defaults;
    gone.minFilter = GL_LINEAR;
    Ky::TextureParams asked = Ky::TextureParams::defaults;
    asked.srgb = false;
    ASSERT_NE(Ky::Texture::load2d(watchedPicture, gone, 0, true, *files), nullptr);
    const int ticket = Ky::ImageQueue::instance().requestTexture2d(watchedPicture, asked, 0, true);
    ASSERT_GE(ticket, 0);

    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> maker = watch(lines);
    playing_.player->play();
    dir_.write(watchedPicture, pictures_[1]);
    playUntilReloaded(*maker, lines);
    TextureCacheKey key;
    key.name = watchedPicture;
    key.modifiedTime = files->modifiedTime(watchedPicture);
    key.target = GL_TEXTURE_2D;
    // Each made with its load's format and parameters, as the load would make it.
    const auto minFilter = [](const Ky::Texture& texture) {
        glStateCache.bindTexture(GL_TEXTURE_2D, texture.id());
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    };
    for (const Ky::TextureParams& params : {gone, asked}) {
        SCOPED_TRACE(params.srgb ? "sRGB" : "linear");
        key.params = params;
        const std::shared_ptr<Ky::Texture> made = TextureCache::instance().find(key);
        ASSERT_NE(made, nullptr);
        const std::shared_ptr<Ky::Texture> loaded =
            Ky::Texture::load2d(watchedPicture, params, 0, false, *files);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(made->internalFormat(), loaded->internalFormat());
        EXPECT_EQ(minFilter(*made), minFilter(*loaded));
    }
    Ky::ImageQueue::instance().takeTexture(ticket);
}

// The playing version's loads of a large saved picture, asked while the reload decodes it, decode
// it no second time: one in the background takes the texture made for the reload once it is made;
// one taken before (its scene started), or made at once, gets nothing at once rather than holding
// the frame. A small picture, decoded and uploaded within a frame or two, is loaded as always.
TEST_F(ProductionReload, ALargePictureBeingMadeForAReloadIsNotLoadedAgainByThePlayingVersion) {
    const std::shared_ptr<Kyen::FileSystem> files = Kyen::globalFileSystem();
    const TextureCacheKey load = liveLoadOfWatchedPicture();
    // 7 MB of pixels, where a frame or two decode and upload 4.
    const std::string large = dir_.file("large.png");
    run("convert -size 1536x1536 xc:#00ffff " + quoted("PNG24:" + large));

    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> maker = watch(lines);
    playing_.player->play();
    Ky::ImageQueue& queue = Ky::ImageQueue::instance();
    for (const bool isLarge : {false, true}) {
        SCOPED_TRACE(isLarge ? "large" : "small");
        lines.str("");
        if (isLarge)
            run("mv -f " + quoted(large) + " " + quoted(dir_.file(watchedPicture)));
        else
            dir_.write(watchedPicture, pictures_[1]);
        while (!maker->decodingBeside()) {
            maker->beforeFrame();
            playing_.player->tick();
        }
        const int preloaded =
            queue.requestTexture2d(watchedPicture, load.params, load.internalFormat, true);
        const int started =
            queue.requestTexture2d(watchedPicture, load.params, load.internalFormat, true);
        ASSERT_GE(preloaded, 0);
        EXPECT_EQ(queue.takeTexture(started) == nullptr, isLarge);
        EXPECT_EQ(Ky::Texture::load2d(watchedPicture, load.params, load.internalFormat, true,
                                      *files) == nullptr,
                  isLarge);
        playUntilReloaded(*maker, lines);
        TextureCacheKey key = load;
        key.modifiedTime = files->modifiedTime(watchedPicture);
        const std::shared_ptr<Ky::Texture> made = TextureCache::instance().find(key);
        ASSERT_NE(made, nullptr);
        const std::shared_ptr<Ky::Texture> taken = queue.takeTexture(preloaded);
        ASSERT_NE(taken, nullptr);
        if (isLarge) {
            EXPECT_EQ(taken, made);
        }
    }
}

// A small saved picture that the playing version asks for while the reload decodes it is one
// texture with the reload's, wherever its take comes: before the reload's textures are made (the
// reload holds the one taken, making none between frames), while they are made (the reload holds
// the one taken in place of its own) or after (the take gets the reload's). The cache keeps
// recording the one that the maker's loop holds once the taker lets it go.
TEST_F(ProductionReload, ASmallSavedPictureAskedForByThePlayingVersionIsOneTextureWithTheReloads) {
    const std::shared_ptr<Kyen::FileSystem> files = Kyen::globalFileSystem();
    const TextureCacheKey load = liveLoadOfWatchedPicture();

    std::ostringstream lines;
    const std::unique_ptr<KyWatch::MakerLoop> maker = watch(lines);
    playing_.player->play();
    Ky::ImageQueue& queue = Ky::ImageQueue::instance();
    enum class Take { BeforeTheUploads, WhileUploading, AfterTheReload };
    const std::vector<std::pair<Take, const char*>> takes = {
        {Take::BeforeTheUploads, "taken before the reload's textures are made"},
        {Take::WhileUploading, "taken while the reload's textures are made"},
        {Take::AfterTheReload, "taken after the reload"}};
    std::size_t save = 1;
    // The frames that the reload's textures took to make, in each row: those of the other loads
    // of the file made before (by every test) too.
    std::map<Take, int> framesUploading;
    for (const auto& [take, what] : takes) {
        SCOPED_TRACE(what);
        lines.str("");
        dir_.write(watchedPicture, pictures_[save++ % 2]);
        while (!maker->decodingBeside()) {
            maker->beforeFrame();
            playing_.player->tick();
        }
        const int ticket =
            queue.requestTexture2d(watchedPicture, load.params, load.internalFormat, true);
        ASSERT_GE(ticket, 0);
        std::shared_ptr<Ky::Texture> taken;
        if (take == Take::BeforeTheUploads)
            taken = queue.takeTexture(ticket);
        if (take == Take::WhileUploading) {
            while (!maker->uploadingBetweenFrames() &&
                   lines.str().find("reloaded") == std::string::npos) {
                maker->beforeFrame();
                playing_.player->tick();
            }
            ASSERT_TRUE(maker->uploadingBetweenFrames());
            taken = queue.takeTexture(ticket);
        }
        framesUploading[take] = playUntilReloaded(*maker, lines);
        TextureCacheKey key = load;
        key.modifiedTime = files->modifiedTime(watchedPicture);
        const std::shared_ptr<Ky::Texture> made = TextureCache::instance().find(key);
        ASSERT_NE(made, nullptr);
        if (take == Take::AfterTheReload)
            taken = queue.takeTexture(ticket);
        EXPECT_EQ(taken.get(), made.get()) << "two textures of the saved picture";
        taken.reset();
        EXPECT_EQ(TextureCache::instance().find(key).get(), made.get())
            << "the cache lost the texture that the maker's loop holds";
    }
    EXPECT_LT(framesUploading[Take::BeforeTheUploads], framesUploading[Take::AfterTheReload])
        << "the reload made the texture taken before again";
}

TEST_F(ProductionReload, AHundredReloadsOfEachKindLeaveTheGlObjectsWhereTheFirstLeftThem) {
    const std::vector<std::pair<const char*, std::function<void(int)>>> kinds = {
        {"shader",
         [&](int i) {
             dir_.write(watchedFragmentStage,
                        fragmentStage(i % 2 ? "vec4(1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)"));
         }},
        {"picture", [&](int i) { dir_.write(watchedPicture, pictures_[i % 2]); }},
        {"model", [&](int i) { dir_.write(watchedModel, models_[i % 2]); }},
        {"demo.demo",
         [&](int) {
             writeWatchedProduction(dir_.path().string(), "watched", watchedLengthMs, true);
         }},
    };
    for (const auto& [kind, saveKind] : kinds) {
        SCOPED_TRACE(kind);
        const std::function<void(int)>& save = saveKind; // (a lambda takes no structured binding)
        save(0);
        ASSERT_TRUE(reload().taken);
        const std::size_t objects = liveGlObjects();
        const auto reloadFrom = [&](int first) {
            for (int i = first; i < first + reloadsOfEachKind; ++i) {
                save(i);
                const KyWatch::ReloadOutcome outcome = reload();
                ASSERT_TRUE(outcome.taken) << i << ::testing::PrintToString(outcome.reasons);
            }
        };
        // The memory that grows to the largest demand and then stops (the block pools, the
        // driver's tables and caches) reaches it over the first hundred reloads; a version kept
        // by mistake holds its nodes, its scene or its pictures: megabytes over the next hundred.
        ASSERT_NO_FATAL_FAILURE(reloadFrom(1));
        EXPECT_EQ(liveGlObjects(), objects);
        const std::size_t bytes = allocatedBytes();
        ASSERT_NO_FATAL_FAILURE(reloadFrom(1 + reloadsOfEachKind));
        EXPECT_EQ(liveGlObjects(), objects);
        const auto grown = static_cast<std::ptrdiff_t>(allocatedBytes() - bytes);
        EXPECT_LT(grown, 1 << 20) << "bytes kept over " << reloadsOfEachKind << " reloads";
    }
}

} // namespace

} // namespace production_reload_test
