/*
 * Exercises writing projects to disk and changing them in memory. The parameterized tests run once
 * per encoding: they build a project, save it into a scratch directory and then compare raw bytes
 * or load the file back to inspect the result. RichProject supplies a graph and timeline dense
 * enough for a lost or misplaced value to show. The failure tests check that an unsuccessful save
 * leaves both the old file and the project's own state alone. Node leaks are caught through the
 * shared liveNodes counter, which has to be zeroed before nodes are made and read only after the
 * projects owning them are gone.
 */
#include "effect/core/graph/input.h"
#include "effect/core/streams/sink.h"
#include "tests/player/project/project_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace project_save_test {

namespace {

using namespace ProjectTest;
using Kyed::MainChannel;
using Kyed::MainTimeBlock;

class ProjectSave : public ::testing::TestWithParam<Encoding> {
protected:
    // registry() comes first because nodes can be made or loaded only once their classes are
    // registered. The counter is global to the process, so it is zeroed here to keep a leak in one
    // test from failing the next.
    void SetUp() override {
        registry();
        liveNodes = 0;
    }
    // Runs after the locals of the test body are destroyed, so every project has had its chance to
    // free its nodes. A positive count means a leak, a negative one a double delete.
    void TearDown() override { EXPECT_EQ(liveNodes, 0) << "nodes leaked or deleted twice"; }

    // Tests that load the file back by hand rely on the default name out.demo.
    std::string save(Project& project, const std::string& name = "out.demo") {
        return saveBytes(project, dir_.file(name), GetParam());
    }

    ScratchDirectory dir_;
};

// The lambda names each instance after its encoding; gtest requires these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(Encodings, ProjectSave,
                         ::testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

// Builds the string byte by byte, so zero bytes are kept; a plain string literal converted to
// std::string would end at the first one. Taking int allows values above 127, such as 0xe0,
// without a narrowing error in the braces.
std::string hexBytes(std::initializer_list<int> bytes) {
    std::string result;
    for (int byte : bytes)
        result.push_back(static_cast<char>(byte));
    return result;
}

// Pins the file format itself, which a round trip cannot do: a writer and a reader that changed
// together would still agree with each other.
TEST(ProjectSaveFresh, WritesTheExactBytesOfAnEmptyProject) {
    ScratchDirectory dir;
    Project project;
    // Each number is preceded by its size in bytes and stored lowest byte first. For example 8,
    // 0xe0, 0x93, 4 and five zeros is an eight-byte 0x0493e0, the length 300000, and 0x70, 0x17
    // gives 0x1770, the span 6000. The last five four-byte zeros are the length of the empty music
    // name, which adds no bytes of its own, and four empty counts.
    const std::string sizeTagged = hexBytes(
        {4, 3, 0, 0, 0, 4, 1, 0, 0, 0, 4, 0x10, 0,    0,    0, 4, 9, 0,    0,    0, 4, 0x78, 0,
         0, 0, 4, 4, 0, 0, 0, 8, 0, 0, 0, 0,    0,    0,    0, 0, 8, 0xe0, 0x93, 4, 0, 0,    0,
         0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8,    0x70, 0x17, 0, 0, 0, 0,    0,    0, 4, 0,    0,
         0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0,    4,    0,    0, 0, 0, 4,    0,    0, 0, 0});
    EXPECT_EQ(saveBytes(project, dir.file("b.demo"), Encoding::Binary), "KYEDb" + sizeTagged);
    EXPECT_EQ(project.textFormat(), 0u);
    EXPECT_EQ(project.fileName(), dir.file("b.demo"));
    // The same values as in the binary form, one to a line. A string is its length and then its
    // text, so the empty music name appears as 0 followed by an empty line.
    EXPECT_EQ(saveBytes(project, dir.file("a.demo"), Encoding::Text),
              "KYEDa3\n1\n16\n9\n120\n4\n0\n300000\n0\n6000\n0\n\n0\n0\n0\n0\n");
    EXPECT_EQ(project.textFormat(), 1u);
}

// A project using every property kind, connections, a link across effects, an unconnected
// slot, channels with animation of every block kind, and header values off their defaults.
struct RichProject {
    Project project;
    // Plain pointers into the graph: the project's effects own the nodes, so these are valid only
    // while project lives.
    Node* top = nullptr;
    Node* all = nullptr;
    Node* colour = nullptr;
    Node* link = nullptr;
    Node* target = nullptr;

    // The header values set here all differ from those of a fresh project, for example 4 by 3
    // against 16 by 9 and 90000 against 300000, so a field that is dropped on the way shows up as
    // its default.
    explicit RichProject(const ScratchDirectory& dir) {
        project.setAspectRatio(4, 3);
        project.setHeaderWordA(77);
        project.setHeaderOffset(5);
        project.setLength(90000);
        project.setHeaderSpan(2500);
        project.setMusicStart(1500);

        // release() gives up ownership before the node joins the graph; from then on the effect it
        // is placed in, directly or below a root, has to delete it.
        top = make("test.draw").release();
        all = make("test.all").release();
        colour = make("test.colour").release();
        link = make("link-draw").release();
        target = make("test.record").release();
        static_cast<AllPropsNode*>(all)->file().setPath(dir.file("textures/stone.png"));
        auto* topDraw = static_cast<NodeTest::DrawNode*>(top);
        // The order of these three calls fixes the sinks of top: all at 0, nothing at 1, link at
        // 2. The gap in the middle shows whether an empty slot keeps its place.
        topDraw->feedFrom(all);
        topDraw->in().addSink(); // stays empty
        topDraw->feedFrom(link);
        static_cast<AllPropsNode*>(all)->feedFrom(colour);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(link->setLink(target));
        addEffect(project, "scene", top);
        // Replaces the position 3, -4 that addEffect gives, with a negative x so that the sign has
        // to survive as well.
        addEffect(project, "target", target)->roots()[0]->setPosition(-7, 11);

        auto channel = std::make_unique<MainChannel>();
        channel->setName("main");
        // Blocks point at effects, so both effects must be in the project before the channel is
        // built.
        auto block = std::make_unique<MainTimeBlock>(1000, 5000, project.effects()[0].get());
        // One block for each dynamic property, each in its own track and starting at 1500 + i. The
        // differing starts reveal tracks that were swapped between properties.
        for (std::uint32_t i = 0; i < all->dynamicPropCount(); ++i) {
            std::unique_ptr<Kyed::Effect::TimeBlock> inner =
                all->dynamicProp(i)->newBlock(1500 + i, 100);
            block->track(all, i).insert(inner);
        }
        // block is null after this move, so its tracks have to be filled before it.
        std::unique_ptr<Kyed::Effect::TimeBlock> placed = std::move(block);
        channel->blocks().insert(placed);
        std::unique_ptr<Kyed::Effect::TimeBlock> second =
            std::make_unique<MainTimeBlock>(7000, 100, project.effects()[1].get());
        channel->blocks().insert(second);
        project.channels().push_back(std::move(channel));
        // A second channel without name or blocks, to check that an empty one is written too.
        project.channels().push_back(std::make_unique<MainChannel>());
    }
};

// Equal bytes show that nothing the writer stores is lost or reordered by loading. The checks
// after that look at the loaded values themselves, since a value missing from both files would
// compare equal.
TEST_P(ProjectSave, SaveLoadSaveGivesTheSameBytes) {
    std::string first;
    {
        // The scope destroys the original project before loading, so what is inspected later can
        // come only from the file.
        RichProject rich(dir_);
        first = save(rich.project);
    }
    Loaded loaded = loadFile(dir_.file("out.demo"));
    ASSERT_EQ(loaded.error, "");
    // The second file lies in the same directory as the first. File names are stored relative to
    // the target, so another directory could change the bytes.
    EXPECT_EQ(save(*loaded.project, "again.demo"), first);

    const Project& project = *loaded.project;
    EXPECT_EQ(project.aspectWidth(), 4u);
    EXPECT_EQ(project.headerWordA(), 77u);
    EXPECT_EQ(project.headerOffset(), 5u);
    EXPECT_EQ(project.lengthMs(), 90000u);
    EXPECT_EQ(project.headerSpan(), 2500u);
    EXPECT_EQ(project.musicStartMs(), 1500u);
    ASSERT_EQ(project.effects().size(), 2u);
    EXPECT_EQ(project.effects()[1]->roots()[0]->x, -7);
    EXPECT_EQ(project.effects()[1]->roots()[0]->y, 11);
    Node* top = project.effects()[0]->roots()[0]->node();
    ASSERT_EQ(top->input(0)->sinkCount(), 3u);
    // The unconnected slot is still between the two connected ones, which keeps link at index 2.
    EXPECT_EQ(top->input(0)->sink(1)->source(), nullptr);
    Node* link = top->input(0)->sink(2)->source();
    // The link crosses effects, so it must lead to the very node that the second effect has as its
    // root, not to a copy.
    EXPECT_EQ(link->linkedNode(), project.effects()[1]->roots()[0]->node());
    auto* all = static_cast<AllPropsNode*>(top->input(0)->sink(0)->source());
    EXPECT_EQ(all->file().path(), dir_.file("textures/stone.png"));
    ASSERT_EQ(project.channels().size(), 2u);
    const auto& blocks = project.channels()[0]->blocks();
    ASSERT_EQ(blocks.size(), 2u);
    auto* placed = static_cast<MainTimeBlock*>(blocks.begin()->get());
    EXPECT_EQ(placed->effect(), project.effects()[0].get());
    for (std::uint32_t i = 0; i < all->dynamicPropCount(); ++i) {
        const Kyed::Effect::Track* track = placed->findTrack(all, i);
        ASSERT_NE(track, nullptr) << i;
        ASSERT_EQ(track->size(), 1u) << i;
        EXPECT_EQ((*track->begin())->start(), 1500u + i) << i;
    }
}

TEST_P(ProjectSave, NodeIdsFollowThePreOrderAndEffectIdsFollowTheNodes) {
    {
        RichProject rich(dir_);
        save(rich.project);
    }
    std::vector<std::string> order;
    // The progress callback receives the node keys in the order of the file's node table, which
    // makes that order visible for both encodings.
    Loaded loaded = loadFile(dir_.file("out.demo"), [&](const char* text, float) {
        order.emplace_back(text);
        return true;
    });
    ASSERT_EQ(loaded.error, "");
    // The node table lists the keys in pre-order of the effects' graphs; the link's target is
    // written once, under its own effect.
    const std::vector<std::string> nodes = {"test.draw", "test.all", "test.colour", "link.draw",
                                            "test.record"};
    // Needed before the next line, which would step past the end of a shorter list.
    ASSERT_GE(order.size(), nodes.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5), nodes);

    // Ids are the first u32 of each node entry: 1..5; the effects carry 6 and 7.
    if (GetParam() == Encoding::Text) {
        const std::string text = fileBytes(dir_.file("out.demo"));
        // Reads as id 1, key length 9, then the key. The five nodes take 1 to 5, so the first
        // effect gets 6, followed by the length of its name, 5 for scene.
        EXPECT_NE(text.find("\n1\n9\ntest.draw\n"), std::string::npos);
        EXPECT_NE(text.find("\n5\n11\ntest.record\n"), std::string::npos);
        EXPECT_NE(text.find("\n6\n5\nscene\n"), std::string::npos);
        EXPECT_NE(text.find("\n7\n6\ntarget\n"), std::string::npos);
    }
}

TEST_P(ProjectSave, StoresFileNamesRelativeToTheTarget) {
    // The file must exist because openFileMusic throws when the file system cannot open it.
    dir_.write("music.ogg", "music");
    const std::string ogg = dir_.file("music.ogg");
    Project project(openFileMusic);
    Kyen::DirectFileSystem hostFiles;
    project.setMusic(ogg, hostFiles);
    ASSERT_NE(project.musicOutput(), nullptr);
    Node* all = make("test.all").release();
    static_cast<AllPropsNode*>(all)->file().setPath(dir_.file("maps/a.png"));
    addEffect(project, "e", all);
    const std::string bytes = save(project);
    EXPECT_NE(bytes.find("music.ogg"), std::string::npos);
    EXPECT_EQ(bytes.find(dir_.path().string()), std::string::npos) << "absolute name stored";

    // Music is allowed here, unlike in loadFile's default, so that the relative name must resolve
    // to a file that opens again.
    Loaded loaded = loadFile(dir_.file("out.demo"), {}, true);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.project->musicFile(), ogg);
    EXPECT_NE(loaded.project->musicOutput(), nullptr);
}

TEST_P(ProjectSave, FailedSaveKeepsTheFileAndTheProject) {
    Project project;
    save(project, "kept.demo");
    const std::string before = fileBytes(dir_.file("kept.demo"));
    // Changed after the first save so that a failing save which took over the target name would be
    // noticed. The new length likewise makes the later successful save differ from the kept bytes.
    project.setFileName("elsewhere.demo");
    project.setLength(42);
    // The temporary file beside the target cannot be made.
    std::filesystem::create_directory(dir_.file("kept.demo.saving"));
    Kyen::DirectFileSystem fs;
    try {
        Project::save(project, dir_.file("kept.demo"), 1, "", fs);
        // FAIL() returns from the test, so a save that wrongly succeeds does not reach the checks
        // below.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file open failed");
    }
    EXPECT_EQ(fileBytes(dir_.file("kept.demo")), before);
    EXPECT_EQ(project.fileName(), "elsewhere.demo");
    // The directory has to go first, or the next save would fail on the same temporary name.
    std::filesystem::remove(dir_.file("kept.demo.saving"));

    // A successful save replaces the file and leaves no temporary file.
    save(project, "kept.demo");
    EXPECT_NE(fileBytes(dir_.file("kept.demo")), before);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("kept.demo.saving")));
}

// A file system whose output streams fail after a few bytes.
class FailingFileSystem : public Kyen::FileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char*, std::size_t*) override { return nullptr; }
    std::unique_ptr<std::ostream> openWrite(const char*) override {
        // Clearing writable switches from a stream that cannot be written to no stream at all, the
        // two failures the save must tell apart.
        if (!writable)
            return nullptr;
        auto stream = std::make_unique<std::ostringstream>();
        // The stream is already bad when handed out, so no write to it succeeds.
        stream->setstate(std::ios::badbit);
        return stream;
    }
    std::int64_t modifiedTime(const char*) override { return 0; }
    bool writable = true;
};

TEST(ProjectSaveFailures, ReportsStreamAndOpenFailuresWithoutChangingTheProject) {
    Project project;
    project.setFileName("before.demo");
    FailingFileSystem fs;
    // Returns the message of the failed save, or an empty string if none was thrown. It captures
    // fs by reference, so changing writable affects the next call.
    const auto errorOf = [&] {
        try {
            Project::save(project, "x.demo", 0, "", fs);
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(errorOf(), "stream error");
    fs.writable = false;
    EXPECT_EQ(errorOf(), "file open failed");
    EXPECT_EQ(project.fileName(), "before.demo");
    // Both attempts asked for format 0, yet the project still reports 1: a failed save does not
    // take over the format.
    EXPECT_EQ(project.textFormat(), 1u);
}

// ---- Editing operations. ----

TEST(ProjectEditing, SettersKeepTheirRanges) {
    Project project;
    // A fresh project is 16 by 9 and must still be so after a width of 100 and a height of 0,
    // while 99 by 1 is accepted.
    project.setAspectRatio(100, 9);
    project.setAspectRatio(16, 0);
    EXPECT_EQ(project.aspectWidth(), 16u);
    EXPECT_EQ(project.aspectHeight(), 9u);
    project.setAspectRatio(99, 1);
    EXPECT_EQ(project.aspectWidth(), 99u);
    EXPECT_EQ(project.aspectHeight(), 1u);
    // Length and span are raised from 0 to 1, whereas the two header words end up at 120 and 4,
    // the values a fresh project writes.
    project.setLength(0);
    EXPECT_EQ(project.lengthMs(), 1u);
    project.setHeaderSpan(0);
    EXPECT_EQ(project.headerSpan(), 1u);
    project.setHeaderWordA(0);
    project.setHeaderWordB(0);
    EXPECT_EQ(project.headerWordA(), 120u);
    EXPECT_EQ(project.headerWordB(), 4u);
    EXPECT_FALSE(project.hasRange());
    project.setRange(10, 20);
    EXPECT_TRUE(project.hasRange());
    // The range 10 to 20 becomes 10 to 10, and an empty range counts as none.
    project.setRangeEnd(10);
    EXPECT_FALSE(project.hasRange());
}

TEST(ProjectEditing, PathsFollowTheProjectsDirectory) {
    Project project;
    project.setFileName("/data/demo/main.demo");
    EXPECT_EQ(project.baseDirectory(), "/data/demo");
    // For a file below the project's directory, makeRelative and makeAbsolute undo each other.
    EXPECT_EQ(project.makeRelative("/data/demo/tex/a.png"), "tex/a.png");
    EXPECT_EQ(project.makeAbsolute("tex/a.png"), "/data/demo/tex/a.png");
}

TEST(ProjectEditing, FindsAddsDetachesAndDeletesEffects) {
    registry();
    liveNodes = 0;
    {
        Project project;
        Node* root = make("test.draw").release();
        Node* inner = make("test.colour").release();
        static_cast<NodeTest::DrawNode*>(root)->feedFrom(inner);
        EffectGroup* first = addEffect(project, "one", root);
        EffectGroup* second = addEffect(project, "two", make("test.draw").release());
        EffectGroup* third = addEffect(project, "one", make("test.draw").release());
        EXPECT_EQ(first->project(), &project);
        // Two effects are called one; the search answers the one added first.
        EXPECT_EQ(project.findEffect("one"), first);
        EXPECT_EQ(project.findEffect(std::string("two")), second);
        EXPECT_EQ(project.findEffect(static_cast<const char*>(nullptr)), nullptr);
        EXPECT_EQ(project.findEffect("three"), nullptr);
        // inner is not a root, so it is found only by following the graph down from the roots.
        EXPECT_EQ(project.effectContaining(inner), first);
        EXPECT_EQ(project.effectContaining(third->roots()[0]->node()), third);

        project.detachEffect(second);
        ASSERT_EQ(project.effects().size(), 2u);
        // Four nodes were made: root, inner and one for each of the other effects. Detaching frees
        // none of them, and the caller now owns the effect and must delete it.
        EXPECT_EQ(liveNodes, 4);
        delete second;
        project.deleteEffect(first);
        // Deleting second left three nodes, and deleting first takes both root and inner, which
        // leaves the single node of third.
        EXPECT_EQ(liveNodes, 1);
        EXPECT_EQ(project.effects().size(), 1u);
        // A null effect is accepted and changes nothing.
        project.deleteEffect(nullptr);
    }
    // Read outside the scope, once the project's destructor has freed the remaining effect.
    EXPECT_EQ(liveNodes, 0);
}

TEST(ProjectEditing, DeactivatesNodesAndCollectsFiles) {
    registry();
    Project project;
    Node* root = make("test.draw").release();
    addEffect(project, "e", root);
    root->setActive(true);
    // The test enters the node in the active set itself; deactivateNode must undo both this and
    // the activation above.
    project.activeNodes().insert(root);
    project.deactivateNode(root);
    EXPECT_FALSE(root->hasResources());
    EXPECT_TRUE(project.activeNodes().empty());

    std::set<std::string> files;
    project.collectFiles(files);
    EXPECT_TRUE(files.empty()) << "no empty name for a project without music";
}

TEST(ProjectEditing, SetMusicKeepsTheOldMusicWhenTheNewOneFails) {
    ScratchDirectory dir;
    dir.write("music.ogg", "music");
    const std::string ogg = dir.file("music.ogg");
    Project project(openFileMusic);
    Kyen::DirectFileSystem hostFiles;
    project.setMusic(ogg, hostFiles);
    MusicOutput* output = project.musicOutput();
    ASSERT_NE(output, nullptr);
    project.setMusic(ogg, hostFiles);
    // Comparing pointers shows that the music was not opened anew, since a second opening would
    // make another object.
    EXPECT_EQ(project.musicOutput(), output) << "same name, music kept";
    // The opener throws for the missing file. setMusic must not let that out, and both the output
    // and the name stay those of the earlier music.
    project.setMusic(dir.file("absent.ogg"), hostFiles);
    EXPECT_EQ(project.musicOutput(), output);
    EXPECT_EQ(project.musicFile(), ogg);
    std::set<std::string> files;
    project.collectFiles(files);
    EXPECT_EQ(files, std::set<std::string>{ogg});
    // An empty name is a request to remove the music, not a failed opening, so here the old output
    // does go.
    project.setMusic("", hostFiles);
    EXPECT_EQ(project.musicOutput(), nullptr);
    EXPECT_EQ(project.musicFile(), "");
}

} // namespace

} // namespace project_save_test
