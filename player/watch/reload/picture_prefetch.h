#pragma once
// The pictures of a reload decoded on a thread of their own, beside the play: a run decodes the
// saved files that are pictures (by their extension) through the file system it is given, and
// its pictures (Ky::DecodedPictures) are then offered to the reload, which uploads them on the
// main thread instead of decoding them there. A run started while one is decoding supersedes it:
// the older one stops at its next read and its pictures are dropped. The thread also frees the
// pictures handed back to it (release), so that unmapping their pixels, up to a gigabyte, costs
// the main thread nothing. The thread never calls GL. Start, poll, release and destroy on one
// thread (the main thread).

#include "gfx/pictures/decoded_pictures.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kyen {
class FileSystem;
}

namespace KyWatch {

class PicturePrefetch {
public:
    PicturePrefetch();
    // Stops a run at its next read, then ends the thread.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Decodes the pictures among names (by their extension) through fileSystem, superseding any
    // run not yet taken.
    void start(const std::vector<std::string>& names, std::shared_ptr<Kyen::FileSystem> fileSystem);
    // The pictures of the run started last, once it has ended (then it is taken: the next call
    // gives null); null while it decodes, or when no run is waiting to be taken.
    std::shared_ptr<Ky::DecodedPictures> takeDone();
    // Whether a run was started and not yet taken.
    bool waiting() const { return waiting_; }
    // Drops pictures on the thread: their pixels are freed there when no other holder is left
    // (the caller drops its other references first).
    void release(std::shared_ptr<const Ky::DecodedPictures> pictures);

private:
    struct Run {
        std::vector<std::string> names;
        std::shared_ptr<Kyen::FileSystem> fileSystem;
        std::shared_ptr<Ky::DecodedPictures> pictures;
        std::atomic<bool> cancelled{false};
        bool done = false; // guarded by mutex_
    };

    void work();
    // Frees the pictures released so far, with the lock (held) let go meanwhile.
    void dropReleased(std::unique_lock<std::mutex>& lock,
                      std::vector<std::shared_ptr<const Ky::DecodedPictures>>& dropping);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Run> next_;    // started, not yet begun by the thread
    std::shared_ptr<Run> current_; // the last started (main thread only)
    std::vector<std::shared_ptr<const Ky::DecodedPictures>> released_; // for the thread to drop
    bool quit_ = false;
    bool waiting_ = false;
    std::thread thread_;
};

} // namespace KyWatch
