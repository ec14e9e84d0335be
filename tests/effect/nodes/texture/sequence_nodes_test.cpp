// The image-sequence and video nodes without a context: their shapes and defaults, the files they
// depend on, where the drawer places a frame, how the sequence nodes report a frame that does not
// decode and how the video nodes take a file that cannot be opened.

#include "base/global_file_system.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/texture/frame_selection.h"
#include "effect/nodes/texture/picture_rect.h"
#include "effect/nodes/texture/texture_sequence_nodes.h"
#include "effect/nodes/texture/theora_nodes.h"
#include "tests/gfx/theora_fixtures.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sequence_nodes_test {

namespace {

using namespace Kyed::Effect;

// What a node created from a key must report about itself. Several keys may lead to the same type
// key.
struct Shape {
    const char* key;
    const char* label;
    const char* typeKey;
    std::uint32_t inputs;
    std::uint32_t staticProps;
};

// The spellings with a hyphen and with a dot create the same node, and both report the dotted type
// key. The blended variants share the label of the plain ones and differ by their type key and
// their one input.
const Shape shapes[] = {
    {"tex-seq", "tex.seq", "tex.seq", 0, 3},
    {"tex.seq", "tex.seq", "tex.seq", 0, 3},
    {"tex-seq.blend", "tex.seq", "tex.seq.blend", 1, 3},
    {"tex.seq.blend", "tex.seq", "tex.seq.blend", 1, 3},
    {"theora", "theora", "theora", 0, 2},
    {"theora.blend", "theora", "theora.blend", 1, 2},
};

TEST(SequenceNodes, HaveTheirKeysLabelsAndDefaults) {
    // The lambda runs at once and fixes the order: the nodes are installed before the registry is
    // made, so that the registry can create them.
    const std::unique_ptr<NodeRegistry> registry = [] {
        installAllNodes();
        return NodeRegistry::make();
    }();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        const std::unique_ptr<Node> node = registry->create(shape.key);
        // An ASSERT, since the node is dereferenced from here on.
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->label(), shape.label);
        EXPECT_STREQ(node->typeKey(), shape.typeKey);
        EXPECT_STREQ(node->name(), shape.label);
        EXPECT_EQ(node->inputCount(), shape.inputs);
        EXPECT_EQ(node->staticPropCount(), shape.staticProps);
        EXPECT_EQ(node->dynamicPropCount(), 1u);
        // srgb, the last static property, is on; the position starts at 0.
        const auto* srgb = dynamic_cast<BoolPropBase*>(node->staticProp(shape.staticProps - 1));
        ASSERT_NE(srgb, nullptr);
        EXPECT_TRUE(srgb->value());
        const auto* position = dynamic_cast<FloatPropBase*>(node->dynamicProp(0));
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->value(), 0.0f);
        EXPECT_STREQ(node->staticProp(0)->name(), "");
    }
}

// A first and a last file name, the number of files the node must list for them, and a few to look
// for.
struct FilesCase {
    const char* first;
    const char* last;
    std::size_t count;
    std::vector<std::string> some; // names among them
};

TEST(SequenceNodes, CollectTheFileOfEveryFrame) {
    // Both ends belong to the range, so 1 to 250 gives 250 files, and the zeros in front are kept:
    // frame 126 is img0126. The numbers 007 and 12 differ in their digit count, and no file is
    // listed for that pair.
    const FilesCase cases[] = {
        {"a/img0001.png",
         "a/img0250.png",
         250,
         {"a/img0001.png", "a/img0126.png", "a/img0250.png"}},
        {"x007.jpg", "x12.jpg", 0, {}},
        {"", "", 0, {}},
    };
    for (const FilesCase& c : cases) {
        SCOPED_TRACE(c.first);
        for (Node* node : std::initializer_list<Node*>{new TextureSequenceNode,
                                                       new BlendedTextureSequenceNode}) {
            // Takes over the node made in the list above, so it is deleted at the end of its pass.
            const std::unique_ptr<Node> owned(node);
            dynamic_cast<FileProp*>(node->staticProp(SequenceNodeSlots::firstFrameFile))
                ->setPath(c.first);
            dynamic_cast<FileProp*>(node->staticProp(SequenceNodeSlots::lastFrameFile))
                ->setPath(c.last);
            // Setting a path does not by itself tell the node. It is told once, after both paths
            // are in place, so that it works out the frames from a matching pair.
            node->staticPropChanged(node->staticProp(SequenceNodeSlots::lastFrameFile));
            std::set<std::string> files;
            node->collectFiles(files);
            // The names are gathered in a set, so a size of 250 also means that no name came
            // twice.
            EXPECT_EQ(files.size(), c.count);
            for (const std::string& name : c.some)
                EXPECT_EQ(files.count(name), 1u) << name;
        }
    }
}

// Positions as the float property holds them.
std::vector<std::int32_t> indicesAt(std::int32_t count, const std::vector<float>& positions) {
    std::vector<std::int32_t> indices;
    for (float position : positions)
        indices.push_back(selectFrame(count, position).index);
    return indices;
}

// A position counts whole runs through the sequence, so its fraction selects the frame. For 250
// images 0.999 gives 249.75 and frame 249, 1.0 is back at frame 0, and -0.002 counts from the end:
// 0.998 times 250 is 249.5, again frame 249.
TEST(SequenceNodes, PositionsSelectFramesAndLoop) {
    // 250 images, img0001 to img0250: img0001, img0126, img0250, img0001, img0250.
    EXPECT_EQ(indicesAt(250, {0, 0.5f, 0.999f, 1.0f, -0.002f}),
              (std::vector<std::int32_t>{0, 125, 249, 0, 249}));
    // A video of 240 frames: k / 240 shows frame k, however the float rounds it.
    std::vector<float> positions;
    std::vector<std::int32_t> expected;
    // The float nearest to k / 240 can lie just below it, and cutting off the product would then
    // show frame k - 1. Every k is tried because the rounding differs from one to the next.
    for (int k = 0; k < 240; ++k) {
        positions.push_back(float(k) / 240.0f);
        expected.push_back(k);
    }
    // Past either end the fraction counts: 2.5 leaves 0.5 and gives frame 120, while -0.25 becomes
    // 0.75 and gives frame 180.
    positions.insert(positions.end(), {2.5f, -0.25f});
    expected.insert(expected.end(), {120, 180});
    EXPECT_EQ(indicesAt(240, positions), expected);
    // x is always the rest of the position past the index; no frames or no number: frame 0.
    struct Case {
        std::int32_t count;
        double position;
        std::int32_t index;
        double blend;
    };
    // 0.6875 of 4 frames is 2.75, so index 2 and blend 0.75; -0.0625 wraps to 0.9375, which is
    // 3.75. In the last row 2.2 leaves a little more than 0.2, and five times that a little more
    // than 1; the blend must still come out as 0 and not as the rounding rest.
    const Case cases[] = {
        {4, 0.6875, 2, 0.75}, {4, 0.875, 3, 0.5},      {4, -0.0625, 3, 0.75},
        {0, 0.5, 0, 0},       {4, std::nan(""), 0, 0}, {5, 2.2, 1, 0},
    };
    for (const Case& c : cases) {
        const FrameSelection selected = selectFrame(c.count, c.position);
        EXPECT_EQ(selected.index, c.index) << c.count << " at " << c.position;
        EXPECT_DOUBLE_EQ(selected.blend, c.blend) << c.count << " at " << c.position;
    }
}

// The frame keeps its aspect, fills the view in one direction and is centred in the other, with
// the view's own offset added.
TEST(SequenceNodes, PlaceFramesLetterboxedInTheViewport) {
    struct Case {
        std::int32_t width, height;
        PictureRect view, expected;
    };
    // 640x480 in 1280x720 takes the full height: 720 * 640 / 480 is 960 wide, and half of the
    // remaining 320 gives x = 160. 1920x800 takes the full width: the height 533.3 is cut to 533,
    // and half of the remaining 187 is cut to 93.
    const Case cases[] = {
        {640, 480, {0, 0, 1280, 720}, {160, 0, 960, 720}},
        {1920, 800, {0, 0, 1280, 720}, {0, 93, 1280, 533}},
        {1280, 720, {10, 20, 1280, 720}, {10, 20, 1280, 720}},
        {320, 180, {5, 7, 1280, 720}, {5, 7, 1280, 720}}, // equal aspect: the second branch
        {100, 100, {0, 0, 64, 32}, {16, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        const PictureRect r = pictureRect(c.width, c.height, c.view);
        // Compared as vectors so that a failure prints all four numbers of both rectangles.
        EXPECT_EQ(
            (std::vector<int>{r.x, r.y, r.width, r.height}),
            (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.width << "x" << c.height;
    }
}

// Sequence and video nodes over a global file system of their own.
class NodesOnMemoryFiles : public ::testing::Test {
protected:
    // The global file system is shared by the whole process, so the one found here is kept and put
    // back in TearDown. Nodes local to a test body are destroyed before that, while the memory
    // files are still in place.
    void SetUp() override {
        previous_ = Kyen::globalFileSystem();
        Kyen::setGlobalFileSystem(files_);
    }
    void TearDown() override { Kyen::setGlobalFileSystem(previous_); }

    // The path alone opens nothing; the node opens the file when it is told that the property
    // changed, and a failure is logged during that call.
    void open(Node& node, const std::string& file) {
        dynamic_cast<FileProp*>(node.staticProp(TheoraNodeSlots::videoFile))->setPath(file);
        node.staticPropChanged(node.staticProp(TheoraNodeSlots::videoFile));
    }
    static void setFrames(Node& node, const std::string& first, const std::string& last) {
        dynamic_cast<FileProp*>(node.staticProp(SequenceNodeSlots::firstFrameFile))->setPath(first);
        dynamic_cast<FileProp*>(node.staticProp(SequenceNodeSlots::lastFrameFile))->setPath(last);
        node.staticPropChanged(node.staticProp(SequenceNodeSlots::lastFrameFile));
    }

    // Each test gets its own fixture object and so starts with no files.
    std::shared_ptr<KyTest::MemoryFileSystem> files_ = std::make_shared<KyTest::MemoryFileSystem>();
    std::shared_ptr<Kyen::FileSystem> previous_;
};

// A frame that does not decode is logged under its file's name, the name's control bytes escaped;
// no picture is decoded, so no context is needed.
TEST_F(NodesOnMemoryFiles, LogAFrameThatDoesNotDecodeUnderItsFileName) {
    // The second row puts an escape byte and a line break into the name. Written raw they could
    // split or disguise a log line, so the log must show them as \x1B and \x0A.
    const struct {
        const char* first;
        const char* last;
        const char* logged;
    } cases[] = {
        {"seq/f1.png", "seq/f2.png", "seq/f1.png"},
        {"seq/\x1B-\nf1.png", "seq/\x1B-\nf2.png", "seq/\\x1B-\\x0Af1.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // The first file is enough: the position starts at 0, which selects the first frame. The
        // bytes 0x6e 0x6f in the message are the letters "no" that the content begins with.
        files_->write(c.first, "no picture");
        TextureSequenceNode node;
        setFrames(node, c.first, c.last);
        // Capturing starts after the paths are set, so the one message expected below comes from
        // asking for the texture.
        ScopedLogCapture log;
        EXPECT_EQ(node.texture(), nullptr);
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{std::string(c.logged) +
                                            ": Not a JPEG file: starts with 0x6e 0x6f"}));
    }
}

// Opens a file that fails before any good one, then a good one, then several that fail. A failure
// must leave the stream opened before it in use.
TEST_F(NodesOnMemoryFiles, LogAFileThatCannotBeOpenedAndKeepTheStreamBefore) {
    ScratchDirectory dir;
    const TheoraTest::Clip clip{32, 16, 4, "yuv420p"};
    // The clip is encoded into a real scratch directory and its bytes are copied to the memory
    // file system, which is where the node looks for it.
    files_->write("clip.ogv", TheoraTest::fileBytes(TheoraTest::encode(dir, "clip.ogv", clip)));
    // An Ogg file with nothing but sound: it opens and reads as Ogg but holds no video, a
    // different failure from a file that is missing.
    const std::string sound = dir.file("sound.ogg");
    TheoraTest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                    "sine=frequency=440:sample_rate=44100:duration=0.2 -c:a libvorbis "
                    "-fflags +bitexact -flags:a +bitexact '" +
                    sound + "'");
    files_->write("sound.ogg", TheoraTest::fileBytes(sound));

    TheoraNode node;
    ScopedLogCapture log;
    // With no earlier stream to keep, the failure leaves the node without frames.
    open(node, "sound.ogg");
    EXPECT_EQ(node.video().frameCount(), 0);
    open(node, "clip.ogv");
    EXPECT_EQ(node.video().frameCount(), 4);
    open(node, "sound.ogg");
    open(node, "missing.ogv");
    open(node, "miss\ning\x1B.ogv"); // logged with the name's control bytes escaped
    open(node, "");                  // nothing is opened
    // Still the 4 frames of the clip, after two kinds of failure.
    EXPECT_EQ(node.video().frameCount(), 4);
    // The sound file appears twice because it was opened before and after the clip. Opening the
    // clip logs nothing.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "sound.ogg: no theora stream", "sound.ogg: no theora stream",
                                  "missing.ogv: failed to open file",
                                  "miss\\x0Aing\\x1B.ogv: failed to open file"}));
    std::set<std::string> collected;
    node.collectFiles(collected);
    EXPECT_TRUE(collected.empty());
    // Before activation there is no decoder: no texture.
    open(node, "clip.ogv");
    EXPECT_EQ(node.texture(), nullptr);
}

} // namespace

} // namespace sequence_nodes_test
