/*
 * Checks which source the loading project comes from when the earlier ones are absent or damaged.
 * For each case the fixture packs a data archive, makes it the sole layer of a file system stack,
 * installs that stack process-wide and runs the loader on it. The source reported, the project's
 * length and the final depth of the stack together show the path the loader took. SetUp has to run
 * first, since the archives are built from the files it writes.
 */
#include "base/archive.h"
#include "base/global_file_system.h"
#include "player/front_end/project_loading.h"
#include "tests/player/linux/front_end_test_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace loading_fallbacks_test {

namespace {

using FrontEndTest::pack;
using FrontEndTest::writeEmptyProject;

// The loading stack is tried in order: its own "loading.demo", then "loading.ky" pushed, then the
// built-in archive pushed. Each source holds a project of its own length. Loading initialises the
// nodes, so the program's own loading project needs a current context.
class LoadingFallbacks : public KyTest::GlTest {
protected:
    // The length read back identifies the source that was loaded. None may be 0, which
    // makeDataArchive takes to mean a damaged project.
    static constexpr std::uint64_t stackLength = 1001;
    static constexpr std::uint64_t loadingKyLength = 2002;
    static constexpr std::uint64_t builtInLength = 3003;

    void SetUp() override {
        KyTest::GlTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be tested for
        // here before going on.
        if (IsSkipped())
            return;
        FrontEndTest::nodeRegistry();
        // load() replaces the process-wide file system, so the present one is kept for TearDown to
        // put back.
        previous_ = Kyen::globalFileSystem();
        dir_.write("broken.demo", "KYEDa\nnot a project\n");
        // Packed into every data archive, so that one without any loading source still has an
        // entry.
        dir_.write("filler.txt", "x");
        // The built-in archive's bytes.
        makeDirectory("builtin");
        writeEmptyProject(dir_.file("builtin/loading.demo"), builtInLength);
        pack(dir_.file("builtin.ky"), dir_.file("builtin"), {"loading.demo"});
        // The loader takes the built-in archive as a pointer and a size, so the packed file is
        // read back into memory.
        std::ifstream in(dir_.file("builtin.ky"), std::ios::binary);
        builtInBytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void TearDown() override { Kyen::setGlobalFileSystem(previous_); }

    void makeDirectory(const std::string& name) {
        std::filesystem::create_directories(dir_.file(name));
    }

    // An archive named name holding "loading.demo" (of the given length, or a damaged one for 0)
    // and, when loadingKy is set, a "loading.ky" whose "loading.demo" is loadingKyLength long
    // (damaged when loadingKyBroken is set).
    std::string makeDataArchive(const std::string& name, std::uint64_t loadingDemoLength,
                                bool withLoadingDemo, bool loadingKy, bool loadingKyBroken) {
        // Each name can be used once per test: copy_file throws when its target already exists, as
        // it would in a reused "data0.ky.d".
        const std::string root = dir_.file(name + ".d");
        std::filesystem::create_directories(root + "/inner");
        std::vector<std::string> entries = {"filler.txt"};
        std::filesystem::copy_file(dir_.file("filler.txt"), root + "/filler.txt");
        if (withLoadingDemo) {
            if (loadingDemoLength == 0)
                std::filesystem::copy_file(dir_.file("broken.demo"), root + "/loading.demo");
            else
                writeEmptyProject(root + "/loading.demo", loadingDemoLength);
            entries.push_back("loading.demo");
        }
        if (loadingKy) {
            // The nested project is built under inner, apart from the outer loading.demo; packing
            // with inner as the root still names its entry "loading.demo".
            if (loadingKyBroken)
                std::filesystem::copy_file(dir_.file("broken.demo"), root + "/inner/loading.demo");
            else
                writeEmptyProject(root + "/inner/loading.demo", loadingKyLength);
            pack(root + "/loading.ky", root + "/inner", {"loading.demo"});
            entries.push_back("loading.ky");
        }
        const std::string archive = dir_.file(name);
        pack(archive, root, entries);
        return archive;
    }

    // Runs the fallbacks on a loading stack made of the archive alone.
    LoadingProject load(const std::string& archive, BuiltInArchive builtIn,
                        std::size_t* stackSize = nullptr) {
        // The loader pushes onto this same stack object, so its size afterwards is one for the
        // data archive plus one for each archive pushed.
        auto stack = std::make_shared<Kyen::FileSystemStack>();
        stack->push_back(std::make_shared<Kyar::Archive>(archive.c_str()));
        Kyen::setGlobalFileSystem(stack);
        LoadingProject result = loadLoadingProject(stack, builtIn, AudioOutput::openProjectMusic);
        EXPECT_EQ(Kyen::globalFileSystem(), stack) << "the grown stack is the process-wide one";
        if (stackSize != nullptr)
            *stackSize = stack->size();
        return result;
    }

    // Points into builtInBytes_ without copying, so the vector must stay unchanged while the
    // result is in use.
    BuiltInArchive builtIn() const {
        return {reinterpret_cast<const unsigned char*>(builtInBytes_.data()), builtInBytes_.size()};
    }

    ScratchDirectory dir_;
    std::vector<char> builtInBytes_;
    std::shared_ptr<Kyen::FileSystem> previous_;
};

TEST_F(LoadingFallbacks, TakesTheFirstSourceThatLoads) {
    const std::vector<char> garbage(64, 'k');
    const BuiltInArchive broken{reinterpret_cast<const unsigned char*>(garbage.data()),
                                garbage.size()};
    struct Case {
        const char* name;
        bool withLoadingDemo;
        // Has no effect unless withLoadingDemo is set.
        std::uint64_t loadingDemoLength; // 0: damaged
        bool loadingKy;
        bool loadingKyBroken;
        bool builtInWorks;
        LoadingProjectSource source;
        std::uint64_t length;
        std::size_t stackSize;
    };
    // With a damaged loading.ky the depth is 3: data archive, loading.ky, built-in. An archive
    // thus stays on the stack even if its project fails. When nothing loads it is 2, because the
    // garbage bytes add no layer.
    const Case cases[] = {
        {"own loading.demo", true, stackLength, true, false, true,
         LoadingProjectSource::LoadingDemo, stackLength, 1},
        {"loading.ky", false, 0, true, false, true, LoadingProjectSource::LoadingArchive,
         loadingKyLength, 2},
        {"damaged loading.demo, loading.ky", true, 0, true, false, true,
         LoadingProjectSource::LoadingArchive, loadingKyLength, 2},
        {"built-in", false, 0, false, false, true, LoadingProjectSource::BuiltInArchive,
         builtInLength, 2},
        {"damaged loading.ky, built-in", false, 0, true, true, true,
         LoadingProjectSource::BuiltInArchive, builtInLength, 3},
        {"nothing loads", true, 0, true, true, false, LoadingProjectSource::None, 0, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive =
            makeDataArchive("data" + std::to_string(index++) + ".ky", c.loadingDemoLength,
                            c.withLoadingDemo, c.loadingKy, c.loadingKyBroken);
        std::size_t stackSize = 0;
        const LoadingProject loading =
            load(archive, c.builtInWorks ? builtIn() : broken, &stackSize);
        EXPECT_EQ(loading.source, c.source);
        EXPECT_EQ(stackSize, c.stackSize);
        if (c.source == LoadingProjectSource::None) {
            EXPECT_EQ(loading.project, nullptr);
        } else {
            // Stops the test on a null project, which the next line would dereference.
            ASSERT_NE(loading.project, nullptr);
            EXPECT_EQ(loading.project->lengthMs(), c.length);
        }
    }
}

// Only filler.txt is packed, which leaves the archive built into the program as the one source.
// The length of its project is not fixed here, just required to be above zero.
TEST_F(LoadingFallbacks, TheProgramsOwnArchiveHoldsALoadingProject) {
    const std::string archive = makeDataArchive("empty.ky", 0, false, false, false);
    const LoadingProject loading = load(archive, builtInLoadingArchive());
    EXPECT_EQ(loading.source, LoadingProjectSource::BuiltInArchive);
    ASSERT_NE(loading.project, nullptr);
    EXPECT_GT(loading.project->lengthMs(), 0u);
}

} // namespace

} // namespace loading_fallbacks_test
