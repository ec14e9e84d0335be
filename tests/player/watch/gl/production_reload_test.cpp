// Reloads of a small production on a context: each kind of saved change (a shader, a picture, a
// model, demo.demo) takes over at the same time with what changed built anew, a broken save leaves
// the playing version untouched, and a hundred reloads of each kind leave the live GL objects (as
// GL names them) where the first left them, and the memory within a bound.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/kym/file/kym_writer.h"
#include "effect/kym/file/scene_cache.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/front_end/project_loading.h"
#include "player/player.h"
#include "player/watch/files/watched_stack.h"
#include "player/watch/reload/kept_music.h"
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

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// The bytes the program holds allocated now (the sanitizer's count under AddressSanitizer).
std::size_t allocatedBytes() {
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
        writeWatchedProduction(dir_.path().string(), "watched", 10000, true);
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
    const struct {
        const char* file;
        std::string bytes;
    } broken[] = {{watchedFragmentStage, fragmentStage("vec4(1.0) +")},
                  {watchedPicture, "not a picture"},
                  {watchedModel, "not a model"},
                  {"demo.demo", "KYEDa\nnot a project\n"}};
    for (const auto& save : broken) {
        const std::string kept = fileText(dir_.file(save.file));
        dir_.write(save.file, save.bytes);
        outcome = reload();
        EXPECT_FALSE(outcome.taken) << save.file;
        ASSERT_FALSE(outcome.reasons.empty()) << save.file;
        EXPECT_NE(outcome.reasons.front().find(save.file), std::string::npos)
            << ::testing::PrintToString(outcome.reasons);
        EXPECT_EQ(playing_.project.get(), good);
        EXPECT_EQ(centre(), (KyTest::Rgba8{255, 0, 255, 255})) << save.file;
        dir_.write(save.file, kept);
    }
}

// Music that plays nothing and remembers where it was placed.
class PlacedMusic : public MusicOutput {
public:
    void play() override { playing_ = true; }
    void stop() override { playing_ = false; }
    void seek(std::uint64_t ms) override { position_ = ms; }
    bool isPlaying() const override { return playing_; }
    std::uint64_t lengthMs() const override { return 60000; }
    std::uint32_t latencyMs() override { return 0; }
    std::uint64_t position() const override { return position_; }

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
    writeWatchedProduction(dir_.path().string(), "watched", 10000, true, "music.ogg");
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
    dir_.write(watchedPicture, pictures_[1]);
    ASSERT_TRUE(reloadWith().taken);
    EXPECT_EQ(opened.size(), 1u) << "the music was opened again for a picture";
    EXPECT_TRUE(opened.back()->isPlaying());
    EXPECT_EQ(opened.back()->position(), playing_.project->currentTimeMs());

    dir_.write("music.ogg", "second");
    ASSERT_TRUE(reloadWith().taken);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened.back()->isPlaying());
    EXPECT_EQ(opened.back()->position(), playing_.project->currentTimeMs());
    EXPECT_EQ(playing_.project->currentTimeMs(), 4000u);

    music.reopenNext();
    ASSERT_TRUE(reloadWith().taken);
    EXPECT_EQ(opened.size(), 3u);
    playing_.player.reset();
    playing_.project.reset();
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
         [&](int) { writeWatchedProduction(dir_.path().string(), "watched", 10000, true); }},
    };
    for (const auto& [kind, save] : kinds) {
        SCOPED_TRACE(kind);
        save(0);
        ASSERT_TRUE(reload().taken);
        const std::size_t objects = liveGlObjects();
        const std::size_t bytes = allocatedBytes();
        for (int i = 1; i < reloadsOfEachKind; ++i) {
            save(i);
            const KyWatch::ReloadOutcome outcome = reload();
            ASSERT_TRUE(outcome.taken) << i << ::testing::PrintToString(outcome.reasons);
        }
        EXPECT_EQ(liveGlObjects(), objects);
        // A version kept by mistake holds its nodes, its scene or its pictures: megabytes over a
        // hundred reloads. What stays below the bound is memory that grows to the largest demand
        // and then stops (the block pools, the driver's tables): three hundred reloads of a
        // shader grow it no more than a hundred.
        const auto grown = static_cast<std::ptrdiff_t>(allocatedBytes() - bytes);
        EXPECT_LT(grown, 1 << 20) << "bytes kept over " << reloadsOfEachKind << " reloads";
    }
}

} // namespace

} // namespace production_reload_test
