// The pictures of a reload decoded on a thread beside the play: what a run decodes and offers
// (each picture once, to a load with the same options of an unchanged file; a damaged one as its
// failure), a run started while another reads, which takes its place, and pictures released to
// the thread, which frees them there.

#include "player/watch/reload/picture_prefetch.h"

#include "base/global_file_system.h"
#include "gfx/pictures/decoded_pictures.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/read_all.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace picture_prefetch_threads_test {

namespace {

// A PNG of width x height pixels of one colour, written by ImageMagick.
std::string pngBytes(int width, int height, const std::string& colour) {
    ScratchDirectory dir;
    const std::string path = dir.file("picture.png");
    const std::string command = "convert -size " + std::to_string(width) + "x" +
                                std::to_string(height) + " 'xc:" + colour + "' 'PNG24:" + path +
                                "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("convert failed: " + command);
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// Files in memory whose opening of one name waits until it is let go; tells when that opening
// has begun.
class GatedFileSystem : public Kyen::FileSystem {
public:
    GatedFileSystem(std::shared_ptr<KyTest::MemoryFileSystem> files, std::string gated)
        : files_(std::move(files)), gated_(std::move(gated)) {}

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        if (name == gated_) {
            std::unique_lock<std::mutex> lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        const std::lock_guard<std::mutex> lock(filesMutex_);
        return files_->openRead(name, sizeOut);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override {
        const std::lock_guard<std::mutex> lock(filesMutex_);
        return files_->modifiedTime(name);
    }

    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void letGo() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<KyTest::MemoryFileSystem> files_;
    std::string gated_;
    std::mutex filesMutex_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// The process's file system set to files while alive; the one before put back after.
class GlobalFiles {
public:
    explicit GlobalFiles(std::shared_ptr<Kyen::FileSystem> files)
        : before_(Kyen::globalFileSystem()) {
        Kyen::setGlobalFileSystem(std::move(files));
    }
    ~GlobalFiles() { Kyen::setGlobalFileSystem(before_); }
    GlobalFiles(const GlobalFiles&) = delete;
    GlobalFiles& operator=(const GlobalFiles&) = delete;

private:
    std::shared_ptr<Kyen::FileSystem> before_;
};

// The pictures of the run started last, once it has ended.
std::shared_ptr<Ky::DecodedPictures> waitForRun(KyWatch::PicturePrefetch& prefetch) {
    for (;;) {
        if (std::shared_ptr<Ky::DecodedPictures> pictures = prefetch.takeDone())
            return pictures;
        std::this_thread::yield();
    }
}

TEST(PicturePrefetch, DecodesThePicturesOfARunAndOffersEachOnceWhileItsFileIsUnchanged) {
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("a.png", pngBytes(3, 2, "#ff0000"), 5);
    files->write("b.png", pngBytes(5, 4, "#00ff00"), 5);
    files->write("broken.png", "not a picture", 5);
    files->write("notes.txt", "not a picture either", 5);
    KyWatch::PicturePrefetch prefetch;
    EXPECT_EQ(prefetch.takeDone(), nullptr);
    prefetch.start({"a.png", "b.png", "broken.png", "notes.txt"}, files);
    const std::shared_ptr<Ky::DecodedPictures> pictures = waitForRun(prefetch);
    EXPECT_EQ(prefetch.takeDone(), nullptr);
    EXPECT_EQ(pictures->count(), 3u); // notes.txt is no picture's name
    EXPECT_TRUE(pictures->holdsPicture("a.png"));
    EXPECT_FALSE(pictures->holdsPicture("broken.png"));
    EXPECT_EQ(pictures->byteSize(), (3u * 2u + 5u * 4u) * 4u); // B-G-R-A

    files->write("b.png", pngBytes(6, 6, "#0000ff"), 6); // saved again since
    files->opened.clear();
    const GlobalFiles global(files);
    std::shared_ptr<Kyen::FileSystem> offering;
    {
        const Ky::OfferedPictures offer(pictures);
        // Loads read through the process's file system, which offers the pictures meanwhile.
        offering = Kyen::globalFileSystem();
        ASSERT_EQ(Ky::picturesOfferedThrough(*offering), pictures);
        EXPECT_EQ(Ky::picturesOfferedThrough(*files), nullptr);
        Kyen::FileSystem& offered = *offering;
        // Another option than a texture's decodes the file.
        Ky::Image mirrored(false);
        ASSERT_TRUE(mirrored.load("a.png", offered, true, true, true));
        EXPECT_EQ(files->opened.size(), 1u);
        // A texture's load takes the picture, without opening the file; a second load decodes it.
        Ky::Image image(true);
        ASSERT_TRUE(image.load("a.png", offered, false, true, true));
        EXPECT_EQ(files->opened.size(), 1u);
        EXPECT_EQ(image.width(), 3u);
        EXPECT_EQ(image.height(), 2u);
        EXPECT_TRUE(image.bgr());
        EXPECT_EQ(image.pixels()[2], 0xff); // red in B-G-R-A
        EXPECT_FALSE(pictures->holdsPicture("a.png"));
        Ky::Image again(false);
        ASSERT_TRUE(again.load("a.png", offered, false, true, true));
        EXPECT_EQ(files->opened.size(), 2u);
        // The file saved since is decoded as it is now.
        Ky::Image changed(false);
        ASSERT_TRUE(changed.load("b.png", offered, false, true, true));
        EXPECT_EQ(changed.width(), 6u);
        // The failure is the decoder's, without decoding again.
        const std::size_t opened = files->opened.size();
        Ky::Image broken(false);
        std::string error;
        EXPECT_FALSE(broken.load("broken.png", offered, false, true, true, &error));
        EXPECT_EQ(files->opened.size(), opened);
        EXPECT_NE(error, "");
        EXPECT_EQ(pictures->count(), 0u);
    }
    // The file system is put back, and what kept the offering one reads through it alone.
    EXPECT_EQ(Kyen::globalFileSystem(), files);
    EXPECT_EQ(Ky::picturesOfferedThrough(*offering), nullptr);
}

TEST(PicturePrefetch, ARunStartedWhileAnotherReadsTakesItsPlace) {
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("big.png", pngBytes(64, 64, "#ffffff"), 1);
    files->write("small.png", pngBytes(2, 2, "#000000"), 1);
    auto gated = std::make_shared<GatedFileSystem>(files, "big.png");
    KyWatch::PicturePrefetch prefetch;
    prefetch.start({"big.png"}, gated);
    gated->waitUntilEntered();
    EXPECT_EQ(prefetch.takeDone(), nullptr);
    EXPECT_TRUE(prefetch.waiting());
    prefetch.start({"small.png"}, gated);
    gated->letGo();
    const std::shared_ptr<Ky::DecodedPictures> pictures = waitForRun(prefetch);
    EXPECT_FALSE(prefetch.waiting());
    EXPECT_TRUE(pictures->holdsPicture("small.png"));
    EXPECT_FALSE(pictures->holdsPicture("big.png"));
    EXPECT_EQ(pictures->count(), 1u);
}

// The image queue's workers load on threads of their own: a load there takes an offered picture
// as the main thread's does, or decodes the file once the offer has gone.
TEST(PicturePrefetch, ALoadOnAnotherThreadTakesAnOfferAsItIsWithdrawn) {
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("a.png", pngBytes(3, 2, "#ff0000"), 5);
    KyWatch::PicturePrefetch prefetch;
    prefetch.start({"a.png"}, files);
    std::shared_ptr<Ky::DecodedPictures> pictures = waitForRun(prefetch);
    Ky::Image image(false);
    bool loaded = false;
    std::thread loader;
    const GlobalFiles global(files);
    {
        const Ky::OfferedPictures offer(std::move(pictures));
        loader = std::thread([&image, &loaded, offering = Kyen::globalFileSystem()] {
            loaded = image.load("a.png", *offering, false, true, true);
        });
    }
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(image.width(), 3u);
}

// Pictures handed back are freed on the thread (their pixels' unmapping costs the main thread
// nothing), also while a run decodes.
TEST(PicturePrefetch, PicturesReleasedAreFreedOnItsThread) {
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("a.png", pngBytes(3, 2, "#ff0000"), 5);
    auto gated = std::make_shared<GatedFileSystem>(files, "a.png");
    KyWatch::PicturePrefetch prefetch;
    prefetch.start({"a.png"}, gated);
    gated->waitUntilEntered();

    std::mutex mutex;
    std::condition_variable freed;
    std::thread::id freedOn;
    prefetch.release(std::shared_ptr<const Ky::DecodedPictures>(
        new Ky::DecodedPictures, [&](const Ky::DecodedPictures* pictures) {
            delete pictures;
            const std::lock_guard<std::mutex> lock(mutex);
            freedOn = std::this_thread::get_id();
            freed.notify_all();
        }));
    gated->letGo();
    std::unique_lock<std::mutex> lock(mutex);
    freed.wait(lock, [&] { return freedOn != std::thread::id(); });
    EXPECT_NE(freedOn, std::this_thread::get_id());
    lock.unlock();
    EXPECT_EQ(waitForRun(prefetch)->count(), 1u);
}

} // namespace

} // namespace picture_prefetch_threads_test
