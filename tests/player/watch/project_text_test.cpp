// The files a project names, found in its bytes as whole names, read again when it changes.

#include "player/watch/files/folder_file_system.h"
#include "player/watch/files/project_text.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace project_text_test {

namespace {

TEST(ProjectText, NamesTheFilesTheProjectNamesAsItIsNow) {
    ScratchDirectory dir;
    KyWatch::FolderFileSystem folder(dir.path().string());
    KyWatch::ProjectText project(folder, "demo.demo");
    EXPECT_FALSE(project.names("shaders/a.glsl")) << "no project yet";
    // A binary string (its length's last byte before it) and a text line.
    dir.write("demo.demo",
              std::string("KYEDb\x0e\0\0\0shaders/a.glsl", 23) + "\n12\npictures/sky.png\n");
    const struct {
        const char* name;
        bool named;
    } cases[] = {{"shaders/a.glsl", true}, {"pictures/sky.png", true}, {"sky.png", false},
                 {"a.glsl", false},        {"shaders/", true},         {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(project.names(c.name), c.named) << c.name;
    dir.write("demo.demo", "KYEDa\nshaders/b.glsl and more\n");
    EXPECT_FALSE(project.names("shaders/a.glsl")) << "read again once saved";
    EXPECT_TRUE(project.names("shaders/b.glsl"));
}

} // namespace

} // namespace project_text_test
