/*
 * Tests the layered lookup of FileSystemStack, the readFile helper and the process-wide file
 * system, mostly with in-memory fakes. A stack asks its members from the last pushed down to the
 * first and passes over null ones. A read ends at the first member that opens the file and a time
 * query at the first nonzero answer, while a prefetch hint goes to each member. The fakes log
 * hints and writes, so a test can see which member a call reached.
 */
#include "base/direct_file_system.h"
#include "base/file_system.h"
#include "base/global_file_system.h"

#include "tests/support/read_all.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace file_system_test {

namespace {

// An in-memory file system: each file has contents and a time; records every prefetch hint.
class FakeFileSystem : public Kyen::FileSystem {
public:
    // A time of 0 means that the file exists but the file system has no time to give for it.
    struct File {
        std::string contents;
        std::int64_t time;
    };

    // Read-only unless asked otherwise, which lets the fake stand for an archive that refuses
    // writing.
    explicit FakeFileSystem(std::map<std::string, File> files, bool writable = false)
        : files_(std::move(files)), writable_(writable) {}

    // The lookup builds a std::string from name, so name must not be null. The tests that pass
    // null count on the stack or readFile to answer before a member is asked.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        auto file = files_.find(name);
        if (file == files_.end()) {
            return nullptr;
        }
        if (sizeOut) {
            *sizeOut = file->second.contents.size();
        }
        return std::make_unique<std::istringstream>(file->second.contents);
    }

    // A refused write is not logged. For an accepted one only the name is kept; the text goes to a
    // stream that nobody reads back.
    std::unique_ptr<std::ostream> openWrite(const char* name) override {
        if (!writable_) {
            return nullptr;
        }
        written.push_back(name);
        return std::make_unique<std::ostringstream>();
    }

    std::int64_t modifiedTime(const char* name) override {
        auto file = files_.find(name);
        return file == files_.end() ? 0 : file->second.time;
    }

    void prefetch(const char* name) override { prefetched.push_back(name); }

    // Hints are logged without checking that the file exists.
    std::vector<std::string> prefetched;
    std::vector<std::string> written;

private:
    std::map<std::string, File> files_;
    bool writable_;
};

// Reports a size larger than the bytes its stream delivers, as a truncated or damaged file does.
class ShortReadFileSystem : public Kyen::FileSystem {
public:
    // The two values are independent, so a size smaller than the contents, or zero, can be set up
    // as well.
    ShortReadFileSystem(std::string contents, std::size_t reportedSize)
        : contents_(std::move(contents)), reportedSize_(reportedSize) {}

    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        if (sizeOut) {
            *sizeOut = reportedSize_;
        }
        return std::make_unique<std::istringstream>(contents_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    std::string contents_;
    std::size_t reportedSize_;
};

// A stack of [host, archive], archive on top, with a null member between them.
struct LayeredStack {
    // The host is writable and the archive is not. shared.txt is in both, with the newer time on
    // the host, so that a choice by time instead of by position would show.
    std::shared_ptr<FakeFileSystem> host = std::make_shared<FakeFileSystem>(
        std::map<std::string, FakeFileSystem::File>{
            {"shared.txt", {"host version", 500}},
            {"host-only.txt", {"host file", 300}},
        },
        true);
    std::shared_ptr<FakeFileSystem> archive =
        std::make_shared<FakeFileSystem>(std::map<std::string, FakeFileSystem::File>{
            {"shared.txt", {"archive", 1}},
            {"archive-only.txt", {"archive file", 1}},
            {"timeless.txt", {"no time", 0}},
        });
    Kyen::FileSystemStack stack;

    // The order of pushing sets the priority: the archive, pushed last, is asked first.
    LayeredStack() {
        stack.push_back(host);
        stack.push_back(nullptr);
        stack.push_back(archive);
    }
};

TEST(FileSystemStack, ReadsFromTheHighestMemberThatHasTheFile) {
    struct Case {
        const char* name;
        const char* contents; // null: nothing opens
        std::int64_t time;
    };
    const Case cases[] = {
        {"shared.txt", "archive", 1}, // the upper member hides the host's newer file
        {"host-only.txt", "host file", 300},
        {"archive-only.txt", "archive file", 1},
        {"timeless.txt", "no time",
         0}, // opens, but the archive gives no time and the host lacks it
        {"missing.txt", nullptr, 0},
        {"", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    LayeredStack layers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // An arbitrary start value that must survive when nothing opens.
        std::size_t size = 12345;
        std::unique_ptr<std::istream> stream = layers.stack.openRead(c.name, &size);
        if (c.contents) {
            ASSERT_TRUE(stream);
            EXPECT_EQ(size, std::string(c.contents).size());
            EXPECT_EQ(readAll(*stream), c.contents);
        } else {
            EXPECT_FALSE(stream);
            EXPECT_EQ(size, 12345u);
        }
        // The time is checked for files that opened and for names that did not, the null name
        // included.
        EXPECT_EQ(layers.stack.modifiedTime(c.name), c.time);
    }
}

TEST(FileSystemStack, ModifiedTimeFallsThroughMembersThatAnswerZero) {
    auto lower = std::make_shared<FakeFileSystem>(
        std::map<std::string, FakeFileSystem::File>{{"a", {"", 42}}});
    auto upper = std::make_shared<FakeFileSystem>(
        std::map<std::string, FakeFileSystem::File>{{"a", {"", 0}}});
    Kyen::FileSystemStack stack;
    stack.push_back(lower);
    stack.push_back(upper);
    // A read of "a" would stop at the upper member, which has the file. The time query goes on
    // past its 0, so contents and time may come from different members.
    EXPECT_EQ(stack.modifiedTime("a"), 42);
}

TEST(FileSystemStack, EmptyStackOrOnlyNullMembersHaveNothing) {
    Kyen::FileSystemStack empty;
    Kyen::FileSystemStack nulls;
    nulls.push_back(nullptr);
    nulls.push_back(nullptr);
    // The prefetch call has no expectation of its own; it only has to return with no member to
    // pass the hint to.
    for (Kyen::FileSystemStack* stack : {&empty, &nulls}) {
        std::size_t size = 0;
        EXPECT_FALSE(stack->openRead("a", &size));
        EXPECT_FALSE(stack->openWrite("a"));
        EXPECT_EQ(stack->modifiedTime("a"), 0);
        stack->prefetch("a");
    }
}

TEST(FileSystemStack, PrefetchReachesEveryMemberAndWriteGoesToTheFirstWritable) {
    LayeredStack layers;
    // Unlike a read, the hint does not stop at the archive, although the archive's shared.txt
    // hides the host's.
    layers.stack.prefetch("shared.txt");
    EXPECT_EQ(layers.host->prefetched, std::vector<std::string>{"shared.txt"});
    EXPECT_EQ(layers.archive->prefetched, std::vector<std::string>{"shared.txt"});

    // The archive on top refuses writing; the host below accepts.
    EXPECT_TRUE(layers.stack.openWrite("out.txt"));
    EXPECT_EQ(layers.host->written, std::vector<std::string>{"out.txt"});
}

TEST(FileSystemStack, CopySharesMembersAndPushingOntoItLeavesTheOriginal) {
    LayeredStack layers;
    // Copies the list of members but not the members themselves, so both stacks refer to the same
    // host and archive.
    Kyen::FileSystemStack copy = layers.stack;
    auto loading = std::make_shared<FakeFileSystem>(
        std::map<std::string, FakeFileSystem::File>{{"loading.demo", {"L", 1}}});
    copy.push_back(loading);

    // Index 0 is the member pushed first, the lowest in priority.
    EXPECT_EQ(copy[0], layers.host);
    EXPECT_TRUE(copy.openRead("loading.demo", nullptr));
    EXPECT_FALSE(layers.stack.openRead("loading.demo", nullptr));
}

TEST(ReadFile, ReturnsTheWholeFileOrNull) {
    struct Case {
        const char* label;
        const char* name;
        std::shared_ptr<Kyen::FileSystem> fileSystem;
        // The optional keeps two outcomes apart: an empty string expects an empty vector, while
        // nullopt expects a null pointer.
        std::optional<std::string> expected; // nullopt: readFile gives null
    };
    auto files = std::make_shared<FakeFileSystem>(std::map<std::string, FakeFileSystem::File>{
        {"empty", {"", 1}},
        {"binary", {std::string("a\0b", 3), 1}},
    });
    // The reported size decides how much is read: 4 over "abcdef" gives "abcd", and 0 over "abc"
    // gives an empty vector. A size of 10 over "abc" cannot be filled, so the result is null
    // instead of partial data.
    const Case cases[] = {
        {"empty file gives an empty vector", "empty", files, std::string()},
        {"contents with a NUL byte", "binary", files, std::string("a\0b", 3)},
        {"missing file", "missing", files, std::nullopt},
        {"null name", nullptr, files, std::nullopt},
        {"empty name", "", files, std::nullopt},
        {"stream shorter than its size", "x", std::make_shared<ShortReadFileSystem>("abc", 10),
         std::nullopt},
        {"stream longer than its size reads the size", "x",
         std::make_shared<ShortReadFileSystem>("abcdef", 4), std::string("abcd")},
        {"size zero over a non-empty stream", "x", std::make_shared<ShortReadFileSystem>("abc", 0),
         std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<std::vector<char>> data = readFile(c.name, *c.fileSystem);
        if (c.expected) {
            ASSERT_TRUE(data);
            EXPECT_EQ(std::string(data->begin(), data->end()), *c.expected);
        } else {
            EXPECT_FALSE(data);
        }
    }
}

TEST(GlobalFileSystem, StartsAsHostFilesAndReplacementKeepsHeldReferencesAlive) {
    // Kept so that it can be put back at the end; the global is shared with the other tests of the
    // process.
    std::shared_ptr<Kyen::FileSystem> original = Kyen::globalFileSystem();
    ASSERT_TRUE(original);
    EXPECT_TRUE(std::dynamic_pointer_cast<Kyen::DirectFileSystem>(original));
    EXPECT_EQ(Kyen::globalFileSystem(), original);

    auto replacement = std::make_shared<Kyen::FileSystemStack>();
    // A weak pointer observes the replacement's lifetime without prolonging it.
    std::weak_ptr<Kyen::FileSystemStack> watch = replacement;
    Kyen::setGlobalFileSystem(replacement);
    std::shared_ptr<Kyen::FileSystem> held = Kyen::globalFileSystem();
    // From here on the global and held are the only owners of the replacement.
    replacement.reset();
    EXPECT_EQ(held.get(), watch.lock().get());

    // A reader's reference outlives the replacement.
    Kyen::setGlobalFileSystem(original);
    // With the original back in place, held alone keeps the replacement alive.
    EXPECT_FALSE(watch.expired());
    held.reset();
    // Dropping held destroys the replacement, which shows that the global kept no hidden reference
    // to it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Kyen::globalFileSystem(), original);

    // Setting null does not leave the global empty: it goes back to a DirectFileSystem, so callers
    // still get a usable object.
    Kyen::setGlobalFileSystem(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<Kyen::DirectFileSystem>(Kyen::globalFileSystem()));
    Kyen::setGlobalFileSystem(original);
}

} // namespace

} // namespace file_system_test
