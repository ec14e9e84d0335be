// The packer program: archives it writes read back byte for byte, media stays seekable, and bad
// requests leave no archive behind.

#include "base/archive.h"
#include "base/archive_format/swizzle.h"
#include "tests/base/archive_test_support.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace archive_pack_tool_test {

namespace {

using namespace ArchiveTest;

// Runs kyar-pack with the arguments (each quoted for the shell); returns its exit code.
int runPacker(const std::vector<std::string>& arguments) {
    // The quotes keep spaces and shell characters literal; an argument must not hold a single
    // quote itself, which would end the quoting.
    std::string command = std::string("'") + KyBuildPaths::kyarPack + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " 2>/dev/null";
    // std::system gives a wait status, from which the exit code has to be taken. A shell that did
    // not end normally gives -1, which no test expects.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The inputs lie under root/ and the archive goes beside that directory. The names cover what the
// packer stores and what it compresses, with an upper-case extension, subdirectories and an empty
// file.
struct PackedFiles {
    ScratchDirectory dir;
    std::map<std::string, std::string> files = {
        {"demo.demo", text(9000)},
        {"music/track.ogg", noise(5000, 3)},
        {"clip.ogv", noise(3000, 4)},
        {"textures/wall.PNG", noise(4000, 5)},
        {"photo.jpg", noise(2000, 6)},
        {"shaders/post-v.glsl", text(400)},
        {"empty.txt", ""},
    };
    std::vector<std::string> paths;

    PackedFiles() {
        // The map is walked in name order, so paths[0] is root/clip.ogv, whatever the order
        // written above.
        for (const auto& [name, contents] : files) {
            std::filesystem::create_directories(
                std::filesystem::path(dir.file("root/" + name)).parent_path());
            dir.write("root/" + name, contents);
            paths.push_back(dir.file("root/" + name));
        }
    }

    // The options come first and the usual files last, so a path passed as an option becomes one
    // more input.
    std::vector<std::string> arguments(std::vector<std::string> options) const {
        options.insert(options.end(), {"-o", dir.file("out.ky"), "--root", dir.file("root")});
        options.insert(options.end(), paths.begin(), paths.end());
        return options;
    }
};

// Written out by name and not by extension: textures/wall.PNG counts as media, so the packer must
// store it in spite of the upper case.
bool isMedia(const std::string& name) {
    return name != "demo.demo" && name != "shaders/post-v.glsl" && name != "empty.txt";
}

TEST(ArchivePackTool, ArchivesReadBackWithMediaSeekable) {
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--plain"}, {"--gzip"}, {"--plain", "--gzip"}};
    for (const auto& options : variants) {
        SCOPED_TRACE(testing::PrintToString(options));
        PackedFiles packed;
        ASSERT_EQ(runPacker(packed.arguments(options)), 0);
        Kyar::Archive archive(packed.dir.file("out.ky").c_str());
        EXPECT_EQ(archive.listNames().size(), packed.files.size());
        for (const auto& [name, contents] : packed.files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(readEntry(archive, name.c_str()), contents);
            auto stream = archive.openRead(name.c_str(), nullptr);
            ASSERT_TRUE(stream);
            // Position 1 lies past the end of empty.txt, yet that seek is expected to succeed; for
            // demo.demo it must fail.
            stream->seekg(1);
            // Stored entries can be repositioned; compressed ones cannot.
            EXPECT_EQ(!stream->fail(), isMedia(name) || contents.empty());
        }
    }
}

// The first record of a plain directory, and the unscrambled first bytes of its entry.
TEST(ArchivePackTool, GzipOptionWritesGzipStreams) {
    PackedFiles packed;
    // With one input, the first directory record is that of demo.demo.
    packed.paths = {packed.dir.file("root/demo.demo")};
    ASSERT_EQ(runPacker(packed.arguments({"--plain", "--gzip"})), 0);
    const std::string bytes = [&] {
        std::ifstream in(packed.dir.file("out.ky"), std::ios::binary);
        return readAll(in);
    }();
    ASSERT_GT(bytes.size(), 24u);
    // Reads four bytes as a little-endian number, starting from the highest: 01 00 00 00 gives 1.
    auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    // The record count is at 4 and the first record starts at 8, with the offset of its data; its
    // unpacked size is at 16.
    EXPECT_EQ(field(4), 1u);
    const std::uint32_t offset = field(8);
    const std::uint32_t unpackedSize = field(16);
    EXPECT_EQ(unpackedSize, packed.files["demo.demo"].size());
    ASSERT_LT(offset + 2, bytes.size());
    std::string head = bytes.substr(offset, 2);
    // The scrambling depends on the unpacked size, and the first two bytes can be restored without
    // the rest.
    Kyar::Swizzle::unscramble(head.data(), 2, Kyar::Swizzle::baseFor(unpackedSize));
    EXPECT_EQ(head, "\x1f\x8b");
}

TEST(ArchivePackTool, BadRequestsFailWithoutAnArchive) {
    PackedFiles packed;
    packed.dir.write("outside.txt", "not under the root");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Exit code 2 goes with a command line that cannot be used, 1 with an input that cannot be
    // packed. arguments() adds paths[0] by itself, so giving it as well asks for clip.ogv twice.
    const Case cases[] = {
        {"no output", {"--root", packed.dir.file("root"), packed.paths[0]}, 2},
        {"unknown option", packed.arguments({"--fast"}), 2},
        {"missing file", packed.arguments({packed.dir.file("root/missing.txt")}), 1},
        {"file outside the root", packed.arguments({packed.dir.file("outside.txt")}), 1},
        {"directory as input", packed.arguments({packed.dir.file("root/music")}), 1},
        {"same name twice", packed.arguments({packed.paths[0]}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runPacker(c.arguments), c.exitCode);
        // The cases share one directory, so an archive left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(packed.dir.file("out.ky")));
        EXPECT_FALSE(std::filesystem::exists(packed.dir.file("out.ky.partial")));
    }
}

} // namespace

} // namespace archive_pack_tool_test
