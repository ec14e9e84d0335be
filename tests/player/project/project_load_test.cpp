/*
 * Writes small project files value by value, loads them through Project::load and checks the
 * resulting graph, effects, channels, music and log, or the exact error text. After its header a
 * crafted file holds a node count and node records, then one connection group per node, then the
 * links, the effects and the channels, each with its count first. The ProjectLoad tests run once
 * per encoding and share the counter liveNodes, which has to be back at 0 after each test. The
 * ProjectMusic tests read a project out of an in-memory archive instead, with openers that stand
 * in for real music decoding.
 */
#include "base/archive.h"
#include "base/archive_format/archive_writer.h"
#include "base/global_file_system.h"
#include "effect/core/graph/input.h"
#include "effect/core/streams/sink.h"
#include "tests/player/project/project_test_support.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace project_load_test {

namespace {

using namespace ProjectTest;

// Fixture for both encodings. A Loaded held by a test body is destroyed before TearDown runs, so
// the project and its nodes must be gone when liveNodes is compared with 0. Keep loaded projects
// in locals: one stored as a fixture member would outlive that check and fail it.
class ProjectLoad : public ::testing::TestWithParam<Encoding> {
protected:
    void SetUp() override {
        // registry() comes before the reset, so whatever that first call does to the counter is
        // not held against the test.
        registry();
        liveNodes = 0;
    }
    void TearDown() override { EXPECT_EQ(liveNodes, 0) << "nodes leaked or deleted twice"; }

    Crafted file() const { return Crafted(GetParam()); }
    Loaded load(const std::string& bytes, const Project::Progress& progress = {}) {
        return loadBytes(dir_, bytes, progress);
    }
    // Keeps only the text. The Loaded, with any project in it, is destroyed before this returns,
    // so callers can check liveNodes straight afterwards.
    std::string errorOf(const std::string& bytes) { return load(bytes).error; }

    ScratchDirectory dir_;
};

// Each TEST_P below becomes two tests, named after the encoding. GoogleTest accepts only letters,
// digits and underscores in such a suffix, which binds what encodingName may return.
INSTANTIATE_TEST_SUITE_P(Encodings, ProjectLoad,
                         ::testing::Values(Encoding::Text, Encoding::Binary),
                         [](const auto& info) { return encodingName(info.param); });

// ---- Opening and the header. ----

TEST_P(ProjectLoad, RefusesFilesThatAreNoProjects) {
    EXPECT_EQ(loadFile(dir_.file("absent.demo")).error, "file open failed");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "incorrect magic"},
        {"KYE", "incorrect magic"},
        {"XYEDa3\n", "incorrect magic"},
        {"KYED", "invalid format"},
        {"KYEDc3\n", "invalid format"},
        // A damaged stream names where it stopped: the line of a text project, the offset of a
        // binary one.
        {"KYEDa", "stream error at line 1"},
        {"KYEDb", "stream error at offset 5"},
        {"KYEDa3\n1\n16\n9\n", "stream error at line 5"},
    };
    for (const auto& [bytes, error] : cases)
        EXPECT_EQ(errorOf(bytes), error) << "bytes: " << bytes;
}

TEST_P(ProjectLoad, ReadsTheHeaderValues) {
    // 99 and 1 are the two ends of the range allowed for either side of the ratio; the next test
    // takes the values just outside it.
    Crafted::Header header;
    header.aspectWidth = 99;
    header.aspectHeight = 1;
    header.lengthMs = 0;
    header.span = 1234;
    // The four zeros are empty node, link, effect and channel sections. With no nodes there are no
    // connection groups, so nothing stands for them.
    Loaded loaded = load(file().header(header).u32(0).u32(0).u32(0).u32(0).bytes());
    ASSERT_EQ(loaded.error, "");
    const Project& project = *loaded.project;
    EXPECT_EQ(project.aspectWidth(), 99u);
    EXPECT_EQ(project.aspectHeight(), 1u);
    // A length of 0 in the file comes out as 1 ms, so a loaded project does not report a zero
    // length here.
    EXPECT_EQ(project.lengthMs(), 1u);
    EXPECT_EQ(project.headerSpan(), 1234u);
    EXPECT_EQ(project.headerWordA(), 120u);
    EXPECT_EQ(project.textFormat(), GetParam() == Encoding::Text ? 1u : 0u);
    // Relies on loadBytes storing what it is given as in.demo in the scratch directory.
    EXPECT_EQ(project.fileName(), dir_.file("in.demo"));
}

TEST_P(ProjectLoad, RefusesAspectRatiosOutsideOneTo99) {
    // Each side is tried just below and just above its range while the other side stays valid, so
    // a refusal can only come from the one bad value.
    for (auto [width, height] : {std::pair{100u, 9u}, {0u, 9u}, {16u, 0u}, {16u, 100u}}) {
        Crafted::Header header;
        header.aspectWidth = width;
        header.aspectHeight = height;
        EXPECT_EQ(errorOf(file().header(header).u32(0).u32(0).u32(0).u32(0).bytes()),
                  "invalid aspect ratio")
            << width << ":" << height;
    }
}

TEST_P(ProjectLoad, VersionZeroHasNoStreamVersionAndNoSpan) {
    Crafted::Header header;
    header.version = 0;
    // A stream of version 0 holds node records without instance names.
    Crafted crafted = file();
    // The record is spelled out by hand instead of through node(): id 5, the key and a 16-bit
    // zero, with no name in between. After it come the one node's empty connection group, no
    // links, one effect and no channels.
    crafted.header(header).u32(1).u32(5).str("test.draw");
    crafted.writer().write(std::uint16_t{0});
    crafted.u32(0).u32(0).u32(1).effect(6, "e", 5, {5}).u32(0);
    Loaded loaded = load(crafted.bytes());
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.project->headerSpan(), 6000u);
    ASSERT_EQ(loaded.project->effects().size(), 1u);
}

TEST_P(ProjectLoad, VersionTwoCarriesInstanceNamesInTheNodeTable) {
    Crafted::Header header;
    header.version = 2;
    std::vector<std::string> texts;
    Loaded loaded = load(file()
                             .header(header)
                             .u32(1)
                             .node(1, "test.draw", "table name", true)
                             .u32(0)
                             .u32(0)
                             .u32(1)
                             .effect(2, "e", 1, {1})
                             .u32(0)
                             .bytes(),
                         [&](const char* text, float) {
                             // Collects the progress texts. A node that has an instance name is
                             // announced by that name and not by its type key, which is why the
                             // first text is "table name" although the key is test.draw.
                             texts.emplace_back(text);
                             return true;
                         });
    ASSERT_EQ(loaded.error, "");
    EXPECT_STREQ(loaded.project->effects()[0]->roots()[0]->node()->name(), "table name");
    EXPECT_EQ(texts.front(), "table name");
}

// ---- Node, connection, link and effect sections. ----

TEST_P(ProjectLoad, ReportsDamagedSectionsWithTheirTexts) {
    // One way to damage a file. body writes everything after the header and stops where the loader
    // is expected to give up, so most bodies leave out the sections that would follow.
    struct Case {
        const char* name;
        std::function<void(Crafted&)> body;
        std::string error;
    };
    // Shared start for cases that need two unconnected nodes. The caller must go on with two
    // connection groups, one per node. A group is a count, and if that is not 0, a parent id
    // followed by that many triples of input, slot and child id. So 1, 1, 0, 0, 2 followed by 0
    // puts node 2 into slot 0 of input 0 of node 1, and leaves the second group empty.
    auto twoNodes = [](Crafted& c) { c.u32(2).node(1, "test.draw").node(2, "test.draw"); };
    // Id 0 stands for no object, so it is refused as a node id, parent, child, link or link
    // target, while an effect may give 0 as its output. Nodes and effects share one id space: an
    // effect may not take the id of a node, and a root id that belongs to an effect is no valid
    // root. A root must also be unconnected and belong to one effect only.
    const std::vector<Case> cases = {
        {"repeated node id", [](Crafted& c) { c.u32(2).node(1, "test.draw").node(1, "test.draw"); },
         "node index reused"},
        {"node id 0", [](Crafted& c) { c.u32(1).node(0, "test.draw"); }, "node index reused"},
        {"unknown key", [](Crafted& c) { c.u32(1).u32(1).str("no.such.node"); },
         "node unsupported/unavailable: no.such.node"},
        {"damaged key", [](Crafted& c) { c.u32(1).u32(1).str("draw-s\xFF\x1B[2J"); },
         "node unsupported/unavailable: draw-s\\xFF\\x1B[2J"},
        {"refusing creator", [](Crafted& c) { c.u32(1).u32(1).str("test.refuses"); },
         "Missing required features: GL_TEST_feature"},
        {"null parent",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(1).u32(0);
         },
         "invalid parent index"},
        {"unknown parent",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(1).u32(9);
         },
         "invalid parent index"},
        {"null child",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(1).u32(1).u32(0).u32(0).u32(0);
         },
         "invalid child index"},
        {"child connected twice",
         [](Crafted& c) {
             c.u32(3).node(1, "test.draw").node(2, "test.draw").node(3, "test.draw");
             c.u32(1).u32(1).u32(0).u32(0).u32(3);
             c.u32(1).u32(2).u32(0).u32(0).u32(3).u32(0);
         },
         "node connected twice"},
        {"orphan connected again",
         [](Crafted& c) {
             // The failed connection still uses up node 3: it counts as connected although it has
             // no parent, so the second group is refused just as in the case before.
             c.u32(3).node(1, "test.record").node(2, "test.draw").node(3, "test.colour");
             c.u32(1).u32(1).u32(0).u32(4).u32(3); // slot 4 of 1: node 3 becomes an orphan
             c.u32(1).u32(2).u32(0).u32(0).u32(3).u32(0);
         },
         "node connected twice"},
        {"cycle of two",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(1).u32(1).u32(0).u32(0).u32(2);
             c.u32(1).u32(2).u32(0).u32(0).u32(1);
         },
         "node connections form a cycle"},
        {"node feeding itself",
         [](Crafted& c) { c.u32(1).node(1, "test.draw").u32(1).u32(1).u32(0).u32(0).u32(1); },
         "node connections form a cycle"},
        {"null link node",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(1).u32(0).u32(1);
         },
         "invalid link node index"},
        {"link for non-link",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(1).u32(1).u32(2);
         },
         "link given for non-link node"},
        {"null link target",
         [](Crafted& c) { c.u32(1).node(1, "link-draw").u32(0).u32(1).u32(1).u32(0); },
         "invalid linked node index"},
        {"link to itself",
         [](Crafted& c) { c.u32(1).node(1, "link-draw").u32(0).u32(1).u32(1).u32(1); },
         "link would create cycle"},
        {"link refusing its target",
         [](Crafted& c) {
             c.u32(2).node(1, "link-tex").node(2, "test.draw").u32(0).u32(0).u32(1).u32(1).u32(2);
         },
         "link failed"},
        {"effect id of a node",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(0).u32(1).effect(2, "e", 1, {1});
         },
         "effect index reused"},
        {"effect ids repeated",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(0).u32(2).effect(5, "a", 1, {1}).effect(5, "b", 2, {2});
         },
         "effect index reused"},
        {"root unknown",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(0).u32(1).effect(5, "e", 0, {7});
         },
         "invalid root index"},
        {"root naming an effect",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(0).u32(2).effect(5, "a", 1, {1}).effect(6, "b", 0, {5});
         },
         "invalid root index"},
        {"root that is a connected node",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(1).u32(1).u32(0).u32(0).u32(2).u32(0);
             c.u32(0).u32(1).effect(5, "e", 1, {1, 2});
         },
         "invalid root index"},
        {"root of two effects",
         [&](Crafted& c) {
             twoNodes(c);
             c.u32(0).u32(0).u32(0).u32(2).effect(5, "a", 1, {1, 2}).effect(6, "b", 2, {2});
         },
         "invalid root index"},
        {"effect name repeated endlessly",
         [&](Crafted& c) {
             // With one "x" appended per clash, the last of 300 equal names would need 299 of
             // them. The loader has to give up at some point before that.
             c.u32(0).u32(0).u32(300);
             for (std::uint32_t i = 0; i < 300; ++i)
                 c.effect(i + 1, "same", 0, {});
         },
         "effect name repeated too often"},
        {"truncated node record", [](Crafted& c) { c.u32(1).u32(1).str("test.record"); },
         GetParam() == Encoding::Text ? "stream error at line 17" : "stream error at offset 102"},
    };
    // Each case gets its own Crafted, so nothing written by one body reaches the next. The default
    // header comes first and counts towards the line and offset expected for the truncated record:
    // changing what header() writes moves both numbers.
    for (const Case& test : cases) {
        Crafted crafted = file();
        crafted.header();
        test.body(crafted);
        EXPECT_EQ(errorOf(crafted.bytes()), test.error) << test.name;
        // errorOf has already destroyed the project, so a count other than 0 means the failed load
        // left nodes behind that nothing owned, or deleted some twice. Checking inside the loop
        // names the case, which TearDown alone could not do.
        EXPECT_EQ(liveNodes, 0) << test.name;
    }
}

TEST_P(ProjectLoad, BuildsConnectionsLinksAndEffects) {
    Crafted crafted = file();
    crafted.header().u32(4);
    crafted.node(1, "test.draw").node(2, "test.colour").node(3, "link-draw").node(4, "test.draw");
    // Node 1 takes two connections on input 0: node 2 in slot 0 and the link, node 3, in slot 1.
    // The three zeros on the next line are the empty groups of nodes 2, 3 and 4.
    crafted.u32(2).u32(1).u32(0).u32(0).u32(2).u32(0).u32(1).u32(3);
    crafted.u32(0).u32(0).u32(0);
    crafted.u32(1).u32(3).u32(4); // link 3 -> node 4
    crafted.u32(2).effect(10, "main", 1, {1}).effect(11, "other", 4, {4});
    crafted.u32(0);
    Loaded loaded = load(crafted.bytes());
    ASSERT_EQ(loaded.error, "");
    const Project& project = *loaded.project;
    ASSERT_EQ(project.effects().size(), 2u);
    Node* top = project.effects()[0]->roots()[0]->node();
    ASSERT_EQ(top->input(0)->sinkCount(), 2u);
    Node* colour = top->input(0)->sink(0)->source();
    Node* link = top->input(0)->sink(1)->source();
    EXPECT_STREQ(colour->typeKey(), "test.colour");
    ASSERT_TRUE(link->isLink());
    // The link points at the root of the other effect, so the two effects share node 4 without its
    // being a connected child, which would bar it from being a root.
    EXPECT_EQ(link->linkedNode(), project.effects()[1]->roots()[0]->node());
    EXPECT_EQ(project.effects()[0]->roots()[0]->x, 0);
    // The initialisation pass reached every placed node, links followed.
    for (Node* node : {top, colour, link->linkedNode()})
        EXPECT_TRUE(node->isInitialised()) << node->typeKey();
    // The colour node is no root itself; the lookup has to find it below the root of "main".
    EXPECT_EQ(project.effectContaining(colour), project.effects()[0].get());
}

TEST_P(ProjectLoad, FailedConnectionsBecomeOrphanEffects) {
    // Node 1 has a colour input of one slot and a drawing input of any number of slots.
    Crafted crafted = file();
    crafted.header().u32(5);
    crafted.node(1, "test.record").node(2, "test.colour").node(3, "test.colour");
    crafted.node(4, "test.draw").node(5, "test.colour");
    // All four connections belong to node 1, whose id opens the next line. Each fails for another
    // reason, yet none stops the load: the flag orphaned is set and the rest of the file is still
    // read.
    crafted.u32(4);
    crafted.u32(1).u32(0).u32(1).u32(2);    // colour slot 1 of at most 1: invalid input slot
    crafted.u32(0).u32(0).u32(4);           // a drawing node into the colour slot: refused
    crafted.u32(7).u32(0).u32(3);           // no input 7: invalid node input
    crafted.u32(1).u32(0xFFFFFFFFu).u32(5); // a drawing slot far beyond any use
    crafted.u32(0).u32(0).u32(0).u32(0);
    crafted.u32(0).u32(1).effect(9, "main", 1, {1}).u32(0);
    Loaded loaded = load(crafted.bytes());
    EXPECT_TRUE(loaded.orphaned);
    const Project& project = *loaded.project;
    ASSERT_EQ(project.effects().size(), 5u);
    // Orphans come in the order in which their connections failed, nodes 2, 4, 3 and 5, not in id
    // order, and they stand before the effects of the file. That is why "main" is found at index
    // 4.
    const char* keys[] = {"test.colour", "test.draw", "test.colour", "test.colour"};
    for (int i = 0; i < 4; ++i) {
        const EffectGroup& orphan = *project.effects()[i];
        EXPECT_EQ(orphan.name(), "orphan " + std::to_string(i + 1));
        ASSERT_EQ(orphan.roots().size(), 1u);
        EXPECT_EQ(orphan.output(), orphan.roots()[0]->node());
        EXPECT_STREQ(orphan.output()->typeKey(), keys[i]);
        EXPECT_TRUE(orphan.output()->isInitialised());
    }
    EXPECT_EQ(project.effects()[4]->name(), "main");
    // The refused connection left no empty slots behind.
    Node* record = project.effects()[4]->roots()[0]->node();
    EXPECT_EQ(record->input(0)->connectedSinkCount(), 0u);
    EXPECT_EQ(record->input(1)->sinkCount(), 2u);
}

TEST_P(ProjectLoad, RepeatedEffectNamesGetXAppended) {
    Crafted crafted = file();
    crafted.header().u32(0).u32(0).u32(3);
    // The effects have neither output nor roots, which is accepted. The third "fx" clashes with
    // the first effect, then as "fxx" with the second, and ends as "fxxx".
    crafted.effect(1, "fx", 0, {}).effect(2, "fx", 0, {}).effect(3, "fx", 0, {}).u32(0);
    Loaded loaded = load(crafted.bytes());
    ASSERT_EQ(loaded.error, "");
    std::vector<std::string> names;
    for (const auto& effect : loaded.project->effects())
        names.push_back(effect->name());
    EXPECT_EQ(names, (std::vector<std::string>{"fx", "fxx", "fxxx"}));
}

TEST_P(ProjectLoad, KeepsNodesNoEffectReachesAndDeletesThemOnce) {
    Crafted crafted = file();
    crafted.header().u32(3).node(1, "test.draw").node(2, "test.draw").node(3, "test.colour");
    // Node 3 feeds node 2, but the only effect has node 1 as its root. Nodes 2 and 3 are reached
    // by no effect and still load without an error.
    crafted.u32(0).u32(1).u32(2).u32(0).u32(0).u32(3).u32(0);
    crafted.u32(0).u32(1).effect(4, "e", 1, {1}).u32(0);
    Loaded loaded = load(crafted.bytes());
    ASSERT_EQ(loaded.error, "");
    // All three nodes live as long as the project does, and the reset must delete the unreached
    // pair too: node 2 and its child once each.
    EXPECT_EQ(liveNodes, 3);
    loaded.project.reset();
    EXPECT_EQ(liveNodes, 0);
}

// ---- Channels and warnings. ----

// A file of one node, one orphan when asked, one effect and a channel section given by body.
std::string withChannels(Crafted crafted, bool orphan,
                         const std::function<void(Crafted&)>& channels) {
    // Node 2 is either sent to slot 5 of the one-slot colour input of node 1, which makes it an
    // orphan, or left unconnected. Both variants write two connection groups, so the sections
    // behind them line up. The effect has id 3, the number a channel block uses to refer to it.
    crafted.header().u32(2).node(1, "test.record").node(2, "test.colour");
    if (orphan)
        crafted.u32(1).u32(1).u32(0).u32(5).u32(2).u32(0);
    else
        crafted.u32(0).u32(0);
    crafted.u32(0).u32(1).effect(3, "e", 1, {1});
    channels(crafted);
    return crafted.bytes();
}

TEST_P(ProjectLoad, ReadsChannelsAndTheirBlocks) {
    Loaded loaded = load(withChannels(file(), false, [](Crafted& c) {
        c.u32(1).str("track one").u32(1);
        // One block: two 64-bit values, the effect id 3, then the marker and a 0. The id must
        // resolve to the effect "e" that withChannels wrote.
        c.u64(100).u64(50).u32(3).u32(Kyed::MainTimeBlock::nodeCountMarker).u32(0);
    }));
    ASSERT_EQ(loaded.error, "");
    ASSERT_EQ(loaded.project->channels().size(), 1u);
    const Kyed::MainChannel& channel = *loaded.project->channels()[0];
    EXPECT_STREQ(channel.name(), "track one");
    ASSERT_EQ(channel.blocks().size(), 1u);
    auto* block = dynamic_cast<Kyed::MainTimeBlock*>(channel.blocks().begin()->get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->effect(), loaded.project->effects()[0].get());
}

TEST_P(ProjectLoad, DamagedChannelGivesPartialAnimationBeforeOrphans) {
    for (bool orphan : {false, true}) {
        Loaded loaded = load(withChannels(file(), orphan, [](Crafted& c) {
            // Three channels are announced. "good" is complete with no blocks, "bad" promises one
            // block but the data ends inside it, and the third never comes. The two that were
            // begun are kept.
            c.u32(3).str("good").u32(0).str("bad").u32(1).u64(0);
        }));
        EXPECT_TRUE(loaded.partial) << orphan;
        // Holds for the file with an orphan as well: when both troubles occur, only the partial
        // animation is reported. The load further down, with an intact channel section, shows that
        // the same orphan is reported when it is the only trouble.
        EXPECT_FALSE(loaded.orphaned);
        EXPECT_EQ(loaded.project->channels().size(), 2u);
    }
    Loaded orphaned = load(withChannels(file(), true, [](Crafted& c) { c.u32(0); }));
    EXPECT_TRUE(orphaned.orphaned);
    EXPECT_EQ(Project::OrphanedNodes().what(),
              std::string("error connecting nodes; orphan nodes moved to separate effects"));
    EXPECT_EQ(Project::PartialAnimation().what(),
              std::string("error loading animation data; partially recovered"));
    EXPECT_EQ(Project::LoadInterrupted().what(), std::string("load interrupted"));
}

// ---- Progress and interruption. ----

// Three nodes in one graph (a colour feeding a drawing node below the root), another root in a
// second effect, and a link from the first graph to it.
std::string progressProject(Crafted crafted) {
    crafted.header().u32(5);
    crafted.node(1, "test.draw").node(2, "test.draw").node(3, "test.colour");
    crafted.node(4, "link-draw").node(5, "test.record");
    // Node 1 takes node 2, and node 2 takes the colour node 3 and the link 4, which leads to node
    // 5. The groups of nodes 3, 4 and 5 are empty.
    crafted.u32(1).u32(1).u32(0).u32(0).u32(2);
    crafted.u32(2).u32(2).u32(0).u32(0).u32(3).u32(0).u32(1).u32(4);
    crafted.u32(0).u32(0).u32(0);
    crafted.u32(1).u32(4).u32(5);
    crafted.u32(2).effect(6, "first", 1, {1}).effect(7, "second", 5, {5});
    crafted.u32(0);
    return crafted.bytes();
}

using Report = std::pair<std::string, float>;

TEST_P(ProjectLoad, ReportsProgressInItsExactSequence) {
    std::vector<Report> reports;
    Loaded loaded = load(progressProject(file()), [&](const char* text, float fraction) {
        reports.emplace_back(text, fraction);
        return true;
    });
    ASSERT_EQ(loaded.error, "");
    // Reading the nodes fills the first 0.8 of the bar, counted from 0: the third of five reports
    // 2 / 5 * 0.8. Initialisation fills the other 0.2, counted from 1, children before parents.
    // The walk follows the link to test.record before it returns to the drawing nodes. The link
    // gets no init report, so the count ends at 4 of 5, and test.record is not reported again for
    // the second effect.
    const std::vector<Report> expected = {
        {"test.draw", 0.0f / 5 * 0.8f},
        {"test.draw", 1.0f / 5 * 0.8f},
        {"test.colour", 2.0f / 5 * 0.8f},
        {"link-draw", 3.0f / 5 * 0.8f},
        {"test.record", 4.0f / 5 * 0.8f},
        {"init (test.colour)", 1.0f / 5 * 0.2f + 0.8f},
        {"init (test.record)", 2.0f / 5 * 0.2f + 0.8f},
        {"init (test.draw)", 3.0f / 5 * 0.2f + 0.8f},
        {"init (test.draw)", 4.0f / 5 * 0.2f + 0.8f},
        {"timelines", 1.0f},
        {"music", 1.0f},
    };
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].first, expected[i].first) << i;
        // Compared exactly, not within a tolerance. The expected values are written as float
        // expressions for that reason: the same formula in another order could differ in the last
        // bit.
        EXPECT_EQ(reports[i].second, expected[i].second) << i;
    }
}

TEST_P(ProjectLoad, InterruptionAtAnyReportDeletesEveryNodeOnce) {
    const std::string bytes = progressProject(file());
    // 11 is the number of reports the previous test lists: 5 nodes, 4 initialisations, "timelines"
    // and "music". A report added to the loader or to progressProject has to be added here too, or
    // the last ones go untested.
    for (int stopAt = 0; stopAt < 11; ++stopAt) {
        int calls = 0;
        Loaded loaded = load(bytes, [&](const char*, float) { return calls++ != stopAt; });
        EXPECT_TRUE(loaded.interrupted) << stopAt;
        EXPECT_TRUE(loaded.project->effects().empty()) << stopAt;
        EXPECT_TRUE(loaded.project->channels().empty()) << stopAt;
        // The project is still alive at this point, so the interrupted load itself must have
        // deleted the nodes, without leaving them to the destructor.
        EXPECT_EQ(liveNodes, 0) << stopAt;
    }
}

// ---- Music. ----

TEST_P(ProjectLoad, OpensTheMusicOnlyWhenAllowedAndAvailable) {
    dir_.write("music.ogg", "music");
    const std::string ogg = dir_.file("music.ogg");
    // The header names the music without a directory, and it is found beside the project file:
    // musicFile() gives the full path in the scratch directory. Where music is not allowed or not
    // there, the load still succeeds and musicFile() is empty.
    for (const auto& [music, allow, opened] :
         {std::tuple{std::string("music.ogg"), true, true},
          std::tuple{std::string("music.ogg"), false, false},
          std::tuple{std::string("absent.ogg"), true, false}}) {
        Crafted::Header header;
        header.music = music;
        Crafted crafted = file();
        dir_.write("music.demo", crafted.header(header).u32(0).u32(0).u32(0).u32(0).bytes());
        Loaded loaded = loadFile(dir_.file("music.demo"), {}, allow);
        ASSERT_EQ(loaded.error, "");
        EXPECT_EQ(loaded.project->musicOutput() != nullptr, opened) << music;
        EXPECT_EQ(loaded.project->musicFile(), opened ? ogg : "") << music;
    }
}

// An archive of demo.demo, a project whose music is music.ogg, and of the named music files.
std::unique_ptr<Kyar::Archive> archiveOfAProjectWithMusic(std::vector<const char*> musicFiles) {
    // The ProjectMusic tests have no fixture, so this makes the call that SetUp makes for
    // ProjectLoad.
    registry();
    Crafted::Header header;
    header.music = "music.ogg";
    const std::string file =
        Crafted(Encoding::Text).header(header).u32(0).u32(0).u32(0).u32(0).bytes();
    // Entries are passed as pointer and size, so "music" goes in as 5 bytes without its
    // terminator. The string with the project bytes stays in scope until build() has run.
    Kyar::ArchiveWriter writer;
    writer.add("demo.demo", file.data(), file.size(), Kyar::EntryEncoding::Stored);
    for (const char* name : musicFiles)
        writer.add(name, "music", 5, Kyar::EntryEncoding::Stored);
    auto bytes = std::make_unique<std::vector<char>>(writer.build(Kyar::DirectoryLayout::Packed));
    return std::make_unique<Kyar::Archive>(std::move(bytes));
}

// The music lies in an archive that is not the process-wide file system: the project finds it
// through the file system it reads from, and setMusic through the one it is given.
TEST(ProjectMusic, IsOpenedThroughTheFileSystemTheProjectWasGiven) {
    // The archive is declared before the project in each of these tests and so outlives it. The
    // opened music keeps a pointer to the file system it came from.
    const auto files = archiveOfAProjectWithMusic({"music.ogg", "other.ogg"});
    Kyar::Archive& archive = *files;
    // Precondition: the process-wide file system knows no music.ogg. Otherwise a loader that
    // looked there by mistake could also find music, and the test would show less.
    ASSERT_EQ(Kyen::globalFileSystem()->modifiedTime("music.ogg"), 0);

    Project loaded(openFileMusic);
    Project::load(loaded, "demo.demo", true, archive, {});
    EXPECT_EQ(loaded.musicFile(), "music.ogg");
    const auto* music = dynamic_cast<const FileMusic*>(loaded.musicOutput());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->fileSystem(), &archive);

    loaded.setMusic("other.ogg", archive);
    EXPECT_EQ(loaded.musicFile(), "other.ogg");
    music = dynamic_cast<const FileMusic*>(loaded.musicOutput());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name(), "other.ogg");
    EXPECT_EQ(music->fileSystem(), &archive);
}

// Music that cannot be opened (here a missing file; damaged music fails to open the same way) is
// reported to the log as "<name>: <the reason>", when the project is loaded and when the music is
// set, and the project goes on without it.
TEST(ProjectMusic, MusicThatCannotBeOpenedIsReported) {
    const auto files = archiveOfAProjectWithMusic({});
    Kyar::Archive& archive = *files;

    ScopedLogCapture log;
    Project loaded(openFileMusic);
    Project::load(loaded, "demo.demo", true, archive, {});
    EXPECT_EQ(loaded.musicOutput(), nullptr);
    EXPECT_EQ(loaded.musicFile(), "");
    // The name holds an escape character, which must show up as the text \x1B in the name that
    // starts the log line.
    loaded.setMusic("other\x1B.ogg", archive);
    EXPECT_EQ(loaded.musicOutput(), nullptr);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"music.ogg: no music file music.ogg",
                                        "other\\x1B.ogg: no music file other\x1B.ogg"}));
}

// An opener that runs out of memory, or is asked for a size beyond its containers', is reported
// once like any other failure, and the project loads on without music.
TEST(ProjectMusic, AnOpenerThatRunsOutOfMemoryIsReportedOnce) {
    const auto files = archiveOfAProjectWithMusic({"music.ogg"});
    Kyar::Archive& archive = *files;
    struct Case {
        MusicOpener opener;
        std::string report;
    };
    // Both openers only throw, so their return type is spelled out; it would otherwise be deduced
    // as void. The text of std::bad_alloc differs between standard libraries and is asked for at
    // run time.
    const Case cases[] = {
        {[](const std::string&, Kyen::FileSystem&) -> std::unique_ptr<MusicOutput> {
             throw std::bad_alloc();
         },
         "music.ogg: " + std::string(std::bad_alloc().what())},
        {[](const std::string&, Kyen::FileSystem&) -> std::unique_ptr<MusicOutput> {
             throw std::length_error("vector too long");
         },
         "music.ogg: vector too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // A new capture for each case, so the list compared below can hold that case's report
        // alone, and a second report of the same failure would show.
        ScopedLogCapture log;
        Project loaded(c.opener);
        EXPECT_NO_THROW(Project::load(loaded, "demo.demo", true, archive, {}));
        EXPECT_EQ(loaded.musicFile(), "");
        EXPECT_EQ(loaded.musicOutput(), nullptr);
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.report});
    }
}

// Music found damaged when it is opened (lost pages, a cut end) plays, and is reported once, as
// "<name>: <what was found>"; setting the same music again opens nothing and says nothing.
TEST(ProjectMusic, DamagedMusicIsReportedOnceAndPlays) {
    const auto files = archiveOfAProjectWithMusic({"music.ogg"});
    Kyar::Archive& archive = *files;

    ScopedLogCapture log;
    // The third argument is the damage that the music claims to have found on opening. The opener
    // still returns an object, so the project keeps the music and only logs the text.
    Project loaded([](const std::string& name, Kyen::FileSystem& fs) {
        return std::make_unique<FileMusic>(name, fs, "damaged music: cut short");
    });
    Project::load(loaded, "demo.demo", true, archive, {});
    ASSERT_NE(loaded.musicOutput(), nullptr);
    EXPECT_EQ(loaded.musicFile(), "music.ogg");
    loaded.setMusic("music.ogg", archive);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"music.ogg: damaged music: cut short"}));
}

// Damage found while the music plays (a link that cannot be played) is reported as damage found
// at open is, once however often it is asked, and again for new music that finds it too.
TEST(ProjectMusic, DamageFoundInPlayIsReportedOnce) {
    const auto files = archiveOfAProjectWithMusic({"music.ogg", "other.ogg"});
    Kyar::Archive& archive = *files;

    ScopedLogCapture log;
    Project loaded([](const std::string& name, Kyen::FileSystem& fs) {
        return std::make_unique<FileMusic>(name, fs);
    });
    Project::load(loaded, "demo.demo", true, archive, {});
    auto* music = dynamic_cast<FileMusic*>(loaded.musicOutput());
    ASSERT_NE(music, nullptr);
    loaded.reportMusicDamageFoundInPlay();
    // Asking before any damage was found must log nothing.
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
    const std::string linkDamage = "damaged music: a link that cannot be played";
    music->findInPlay(linkDamage);
    // Three calls stand for three frames of a player that asks each time; only the first may log.
    for (int frame = 0; frame < 3; ++frame)
        loaded.reportMusicDamageFoundInPlay();
    EXPECT_EQ(log.messages(), std::vector<std::string>{"music.ogg: " + linkDamage});
    loaded.setMusic("other.ogg", archive);
    // The pointer is fetched again because setMusic has put another object in place. The damage
    // text is the same as before, so a second report shows that what was already reported is
    // remembered per music and not per text.
    dynamic_cast<FileMusic*>(loaded.musicOutput())->findInPlay(linkDamage);
    loaded.reportMusicDamageFoundInPlay();
    loaded.reportMusicDamageFoundInPlay();
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"music.ogg: " + linkDamage, "other.ogg: " + linkDamage}));
}

} // namespace

} // namespace project_load_test
