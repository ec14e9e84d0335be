/*
 * Checks how the demo's title is found: the first line of a byte buffer, or "demo" when that line
 * is empty or there is no buffer. The second test takes the same rule through the global file
 * system, replaced for its duration by one held in memory.
 */
#include "base/global_file_system.h"
#include "player/front_end/title.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace title_test {

namespace {

TEST(TitleFromFile, TakesTheFirstLine) {
    struct Case {
        std::string contents;
        std::string title;
    };
    // A carriage return, a newline or a nul ends the title, whichever comes first. The strings
    // with a nul inside give their length, as the literal alone would be cut at the nul.
    const Case cases[] = {
        {"Revision\r\nmore text", "Revision"},
        {"first\nsecond", "first"},
        {"cut\rhere", "cut"},
        {std::string("nul\0after", 9), "nul"},
        {"no line end", "no line end"},
        {"  spaces kept  \n", "  spaces kept  "},
        {"", "demo"},
        {"\nsecond line only", "demo"},
        {std::string("\0x", 2), "demo"},
    };
    for (const Case& c : cases) {
        const std::vector<char> bytes(c.contents.begin(), c.contents.end());
        EXPECT_EQ(titleFromFile(&bytes), c.title) << c.contents;
    }
    EXPECT_EQ(titleFromFile(nullptr), "demo");
}

// A file system holding at most one file, "title.txt".
class TitleFileSystem : public Kyen::FileSystem {
public:
    explicit TitleFileSystem(const char* contents) : contents_(contents) {}
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        // Null contents stand for a missing file, which gives no stream, unlike an empty file.
        if (contents_ == nullptr || std::string(name) != "title.txt")
            return nullptr;
        if (sizeOut != nullptr)
            *sizeOut = std::string(contents_).size();
        return std::make_unique<std::istringstream>(contents_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return contents_ ? 1 : 0; }

private:
    // Not owned: the text must outlive the file system, as the literals passed below do.
    const char* contents_;
};

TEST(ReadTitle, ReadsThroughTheProcessWideFileSystem) {
    // Kept to be put back at the end, since other tests in the process share this global; the
    // EXPECT checks between do not return early.
    const std::shared_ptr<Kyen::FileSystem> previous = Kyen::globalFileSystem();
    Kyen::setGlobalFileSystem(std::make_shared<TitleFileSystem>("Party Demo\r\nby us"));
    EXPECT_EQ(readTitle(), "Party Demo");
    Kyen::setGlobalFileSystem(std::make_shared<TitleFileSystem>(nullptr));
    EXPECT_EQ(readTitle(), "demo");
    Kyen::setGlobalFileSystem(previous);
}

} // namespace

} // namespace title_test
