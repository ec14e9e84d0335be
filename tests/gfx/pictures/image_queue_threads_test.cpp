// The image queue's workers against the main thread: many requests and takes at once, stops with
// work in flight, and a process-wide file system replaced while jobs wait for it (no OpenGL
// context needed). Also run under ThreadSanitizer.

#include "base/direct_file_system.h"
#include "base/global_file_system.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_queue.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace image_queue_threads_test {

namespace {

using namespace ImageFixtures;

// The host's files; openRead waits until the test opens the gate, and counts.
class GatedFileSystem : public KyTest::CountingFileSystem {
public:
    // The lock guards only the wait. It is released before the base class reads, so workers that
    // have passed the gate don't queue behind each other's file access.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* size) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate lets a caller through at once when the gate is already open, and sends
            // it back to sleep after a spurious wakeup.
            opened_.wait(lock, [this] { return open_; });
        }
        return CountingFileSystem::openRead(name, size);
    }
    // Opening is one-way, as nothing sets open_ back to false. The flag changes under the mutex so
    // that a waiter can't test it, miss the notification and then sleep forever; notify_all is
    // needed because several workers may be waiting.
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class QueueThreads : public ImageFolderSuite<> {
protected:
    // GoogleTest runs this even after an ASSERT has ended a test early, so a file system set by
    // one test doesn't stay in place for the next.
    void TearDown() override { Kyen::setGlobalFileSystem(nullptr); }
};

// What the main thread decodes itself, to compare with.
std::vector<std::uint8_t> decodedHere(const std::string& name, bool mirror, bool flip) {
    Kyen::DirectFileSystem files;
    Ky::Image image;
    EXPECT_TRUE(image.load(name.c_str(), files, mirror, flip, false));
    return std::vector<std::uint8_t>(image.pixels().begin(), image.pixels().end());
}

// Each round adds one request per picture, shuffles, takes the tail and keeps the front half. With
// 4 pictures the list grows to 4 and keeps 2, then grows to 6 and keeps 3, then to 7 and keeps 3,
// so a ticket can wait through several rounds.
TEST_F(QueueThreads, ManyRequestsAndTakesInAnyOrder) {
    Ky::ImageQueue queue;
    queue.start(4);
    const std::vector<std::string> names = folder().pictures();
    std::map<std::string, std::vector<std::uint8_t>> expected;
    // Decoded with the same true, false pair that the requests pass, or the bytes could not be
    // compared.
    for (const std::string& name : names)
        expected[name] = decodedHere(name, true, false);

    struct Request {
        int ticket;
        std::string name;
        bool pixels;
    };
    std::vector<Request> requests;
    // The fixed seed repeats the same choices from run to run, leaving thread timing as what
    // varies.
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        for (const std::string& name : names) {
            const bool pixels = random() % 2 == 0;
            const bool share = random() % 2 == 0;
            requests.push_back(
                {queue.requestImage(name.c_str(), true, false, pixels, share), name, pixels});
            ASSERT_GE(requests.back().ticket, 0);
        }
        std::shuffle(requests.begin(), requests.end(), random);
        // Take about half of them now, the rest in a later round.
        const std::size_t keep = requests.size() / 2;
        for (std::size_t i = keep; i < requests.size(); ++i) {
            const Request& r = requests[i];
            SCOPED_TRACE(r.name);
            if (r.pixels) {
                std::shared_ptr<Ky::ImageQueue::PixelBuffer> pixels = queue.takePixels(r.ticket);
                ASSERT_TRUE(pixels);
                EXPECT_EQ(pixels->pixels.size(),
                          std::size_t(pixels->width) * std::size_t(pixels->height));
                // Storage order, mirrored: the first float pixel is the first stored byte's.
                EXPECT_FLOAT_EQ(pixels->pixels[0].r, expected[r.name][0] * (1.0f / 255.0f));
            } else {
                std::shared_ptr<Ky::Image> image = queue.takeImage(r.ticket);
                ASSERT_TRUE(image);
                EXPECT_EQ(std::vector<std::uint8_t>(image->pixels().begin(), image->pixels().end()),
                          expected[r.name]);
            }
        }
        // Drops the tickets just taken, so that none is taken twice.
        requests.resize(keep);
    }
    for (const Request& r : requests)
        EXPECT_TRUE(r.pixels ? bool(queue.takePixels(r.ticket)) : bool(queue.takeImage(r.ticket)));
    queue.stop();
}

// Tickets are taken only after stop has returned, so stop may neither discard waiting requests nor
// throw away finished images. Repeating with a new queue can vary how far the workers have got
// when stop is called.
TEST_F(QueueThreads, StopWaitsForEveryQueuedJob) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        Ky::ImageQueue queue;
        queue.start(3);
        std::vector<int> tickets;
        for (const std::string& name : folder().pictures())
            tickets.push_back(queue.requestImage(name.c_str(), false, true, false, false));
        queue.stop();
        for (const int ticket : tickets)
            EXPECT_TRUE(queue.takeImage(ticket));
    }
}

TEST_F(QueueThreads, AJobKeepsTheFileSystemItWasRequestedWith) {
    Ky::ImageQueue queue;
    queue.start(2);
    auto gated = std::make_shared<GatedFileSystem>();
    std::weak_ptr<GatedFileSystem> watch = gated;
    Kyen::setGlobalFileSystem(gated);
    const int ticket = queue.requestImage(path("rgb.png").c_str(), false, false, false, false);
    ASSERT_GE(ticket, 0);
    // The front end replaces the process-wide file system and frees the one used for loading.
    auto replacement = std::make_shared<GatedFileSystem>();
    // Opened up front: a job that read from the replacement by mistake would finish and be caught
    // by the count below instead of hanging the test.
    replacement->open();
    Kyen::setGlobalFileSystem(replacement);
    // This raw pointer doesn't own the file system. After the reset it is valid only while the job
    // does, hence the ASSERT before held is used.
    GatedFileSystem* held = gated.get();
    gated.reset();
    ASSERT_FALSE(watch.expired()) << "the queued job holds it";
    held->open();
    std::shared_ptr<Ky::Image> image = queue.takeImage(ticket);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), unsigned(pictureWidth));
    EXPECT_EQ(replacement->opened, 0);
    EXPECT_TRUE(watch.expired()) << "and lets it go once the ticket is taken";
    queue.stop();
}

TEST_F(QueueThreads, TextureRequestsWithoutBuffersDecodeIntoMemory) {
    // A driver without pixel buffer objects: requests read no header and prepare nothing.
    Ky::GlStrings strings;
    strings.version = "1.5";
    strings.vendor = "test";
    // Declared before the queue, so it is destroyed after it and outlives the queue's work.
    Ky::GlFeatureOverride pose(strings);
    Ky::ImageQueue queue;
    queue.start(4);
    std::vector<int> tickets;
    const std::vector<std::string> names = folder().pictures();
    for (const std::string& name : names)
        tickets.push_back(
            queue.requestTexture2d(name.c_str(), Ky::TextureParams::defaults, 0, false));
    // Counts down to 0 without an unsigned wrap inside the body: for 3 names i is 2, 1, 0. The
    // newest request is thus taken first, while older ones may still be running.
    for (std::size_t i = names.size(); i-- > 0;) {
        std::shared_ptr<Ky::Image> image = queue.takeImage(tickets[i]);
        ASSERT_TRUE(image) << names[i];
        EXPECT_FALSE(image->buffer());
        Kyen::DirectFileSystem files;
        Ky::Image here;
        ASSERT_TRUE(here.load(names[i].c_str(), files, false, true, true));
        EXPECT_EQ(image->pixels(), here.pixels());
        EXPECT_EQ(image->bgr(), here.bgr());
    }
    queue.stop();
}

} // namespace

} // namespace image_queue_threads_test
