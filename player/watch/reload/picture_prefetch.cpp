/*
 * Decodes pictures on a background thread and also destroys them there, so the caller waits for
 * neither. start puts a Run in both current_ and next_; the thread takes it from next_, decodes
 * its names and marks it done, and takeDone collects the pictures through current_. Finished sets
 * come back through release and are dropped by the same thread. mutex_ guards the handover, and
 * wake_ tells the thread of new work, releases or the end.
 */
#include "player/watch/reload/picture_prefetch.h"

#include "base/file_system.h"

#include <utility>

namespace KyWatch {

PicturePrefetch::PicturePrefetch() : thread_([this] { work(); }) {}

// Cancelling the current run lets the thread leave its list of names early, so the join does not
// wait for the rest.
PicturePrefetch::~PicturePrefetch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        if (current_ != nullptr)
            current_->cancelled = true;
    }
    wake_.notify_one();
    thread_.join();
}

// A new run replaces the one before, whose result can no longer be taken. A list without picture
// names still makes a run, which finishes with an empty set.
void PicturePrefetch::start(const std::vector<std::string>& names,
                            std::shared_ptr<Kyen::FileSystem> fileSystem) {
    auto run = std::make_shared<Run>();
    for (const std::string& name : names) {
        if (Ky::DecodedPictures::isPictureName(name))
            run->names.push_back(name);
    }
    run->fileSystem = std::move(fileSystem);
    run->pictures = std::make_shared<Ky::DecodedPictures>();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (current_ != nullptr) {
            current_->cancelled = true;
            // A run still decoding is held by the thread, which drops it; one done is not.
            if (current_->done && current_->pictures != nullptr)
                released_.push_back(std::move(current_->pictures));
        }
        current_ = run;
        next_ = std::move(run);
    }
    // Set without the lock, and the thread does not read it: start and takeDone are to be called
    // from the same thread.
    waiting_ = true;
    wake_.notify_one();
}

std::shared_ptr<Ky::DecodedPictures> PicturePrefetch::takeDone() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // While waiting_ is true, current_ is not null: start sets both and takeDone clears both.
    if (!waiting_ || !current_->done)
        return nullptr;
    waiting_ = false;
    std::shared_ptr<Ky::DecodedPictures> pictures = std::move(current_->pictures);
    current_.reset();
    return pictures;
}

void PicturePrefetch::release(std::shared_ptr<const Ky::DecodedPictures> pictures) {
    if (pictures == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_.push_back(std::move(pictures));
    }
    wake_.notify_one();
}

// Called with the lock held and returns with it held, but lets it go while the pictures are
// destroyed, so shared state may have changed on return. dropping must come in empty, as the swap
// hands it to released_.
void PicturePrefetch::dropReleased(std::unique_lock<std::mutex>& lock,
                                   std::vector<std::shared_ptr<const Ky::DecodedPictures>>& dropping) {
    dropping.swap(released_);
    lock.unlock();
    dropping.clear();
    lock.lock();
}

void PicturePrefetch::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Kept between drops: its storage goes back and forth with released_'s.
    std::vector<std::shared_ptr<const Ky::DecodedPictures>> dropping;
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || next_ != nullptr || !released_.empty(); });
        dropReleased(lock, dropping);
        // Tested after the drop, so pictures released before the end are destroyed here too.
        if (quit_)
            return;
        if (next_ == nullptr)
            continue;
        // The move empties next_, so the run is not taken twice; current_ still points to it,
        // which is how start and the destructor can cancel it during the decoding.
        const std::shared_ptr<Run> run = std::move(next_);
        lock.unlock();
        for (const std::string& name : run->names) {
            if (run->cancelled)
                break;
            run->pictures->decode(name, *run->fileSystem, run->cancelled);
            // Pictures released meanwhile go before the next is decoded beside them.
            lock.lock();
            dropReleased(lock, dropping);
            lock.unlock();
        }
        lock.lock();
        // Set under the lock once decoding has stopped, after which takeDone may move the pictures
        // out.
        run->done = true;
    }
}

} // namespace KyWatch
