// The image queue's workers, its start and stop, and the slot table's bookkeeping.

#include "gfx/pictures/image_queue.h"

#include "base/file_system.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace Ky {

ImageQueue& ImageQueue::instance() {
    static ImageQueue queue;
    return queue;
}

ImageQueue::ImageQueue() = default;

ImageQueue::~ImageQueue() {
    clear();
}

void ImageQueue::start() {
    start(std::thread::hardware_concurrency() + 1);
}

void ImageQueue::start(unsigned workerCount) {
    if (!workers_.empty())
        return;
    for (unsigned i = 0; i < workerCount; ++i) {
        try {
            workers_.emplace_back(Worker::run, std::ref(*this));
        } catch (const std::system_error&) {
            break; // no more threads to be had: run with those made
        }
    }
    if (slots_.capacity() < 16)
        slots_.reserve(16);
}

void ImageQueue::stop() {
    if (workers_.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(jobMutex_);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            Job quit;
            quit.ticket = quitTicket;
            jobs_.push_front(std::move(quit));
        }
    }
    jobReady_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
    workers_.clear();
}

void ImageQueue::clear() {
    stop(); // a job dropped from under a running worker would leave its ticket pending forever
    decltype(jobs_) jobs;
    decltype(results_) results;
    {
        std::lock_guard<std::mutex> lock(jobMutex_);
        jobs.swap(jobs_);
    }
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        results.swap(results_);
    }
    slots_.clear();
    freeSlots_ = 0;
    // jobs and results (with their buffer objects) are destroyed here, on this thread.
}

void ImageQueue::Worker::run(ImageQueue& queue) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(queue.jobMutex_);
            queue.jobReady_.wait(lock, [&queue] { return !queue.jobs_.empty(); });
            job = std::move(queue.jobs_.back());
            queue.jobs_.pop_back();
        }
        if (job.ticket & 0x8000)
            return;
        Slot result;
        result.ticket = static_cast<std::int16_t>(job.ticket);
        result.refs = 1;
        result.status = Failed;
        decode(job, result);
        // The job's image and parameters now live only in the result: once it is queued, the
        // main thread alone may destroy them (an image with a buffer object makes GL calls).
        {
            std::lock_guard<std::mutex> lock(queue.resultMutex_);
            queue.results_.push_front(std::move(result));
        }
        queue.resultReady_.notify_one();
    }
}

void ImageQueue::decode(Job& job, Slot& result) {
    result.params = std::move(job.params);
    std::shared_ptr<Image> prepared = std::move(job.image);
    const JobParams& params = *result.params;
    const bool mirror = params.flags & mirrorFlag;
    const bool flip = params.flags & flipFlag;
    const bool bgr = params.flags & bgrFlag;
    Kyen::FileSystem& fileSystem = *params.fileSystem;
    std::string error;
    try {
        if (prepared) {
            if (prepared->load(params.name.c_str(), fileSystem, mirror, flip, bgr, &error)) {
                result.status = Done;
                result.image = std::move(prepared);
                return;
            }
            // A picture of another size than its header promised: decoded into memory instead,
            // the prepared buffer going back unused.
            const bool otherSize = prepared->refusedLockedAllocation();
            result.unusedImage = std::move(prepared);
            if (!otherSize) {
                logPictureFailure(params.name.c_str(), error);
                return;
            }
        }
        Image local(false);
        if (!local.load(params.name.c_str(), fileSystem, mirror, flip, bgr, &error)) {
            logPictureFailure(params.name.c_str(), error);
            return;
        }
        std::shared_ptr<Image> image = std::make_shared<Image>(false);
        image->swap(local);
        if (params.flags & pixelsFlag)
            result.pixelBuffer = makePixelBuffer(*image);
        result.image = std::move(image);
        result.status = Done;
    } catch (...) {
        // Out of memory, or a file system that throws: the job fails. A prepared image still
        // goes back to the main thread, never destroyed here.
        result.status = Failed;
        result.pixelBuffer.reset();
        if (prepared)
            result.unusedImage = std::move(prepared);
    }
}

bool ImageQueue::Slot::release() {
    if (refs < 1)
        return false;
    if (--refs != 0)
        return false;
    image.reset();
    texture.reset();
    pixelBuffer.reset();
    params.reset();
    unusedImage.reset();
    status = Free;
    return true;
}

void ImageQueue::release(Slot& slot) {
    if (slot.release())
        ++freeSlots_;
}

void ImageQueue::Slot::assign(Slot&& result) {
    status = result.status;
    image = std::move(result.image);
    texture = std::move(result.texture);
    pixelBuffer = std::move(result.pixelBuffer);
    params = std::move(result.params);
    unusedImage = std::move(result.unusedImage);
}

void ImageQueue::trimSlots() {
    while (!slots_.empty() && slots_.back().status == Free) {
        slots_.pop_back();
        --freeSlots_;
    }
}

int ImageQueue::allocateSlots(int count) {
    int first = -1;
    if (freeSlots_ >= std::size_t(count)) {
        int run = 0;
        for (int i = 0; i < int(slots_.size()); ++i) {
            run = slots_[std::size_t(i)].status == Free ? run + 1 : 0;
            if (run == count) {
                first = i - count + 1;
                break;
            }
        }
    }
    if (first < 0) {
        // Appended; the table never holds free slots at its end here (requests trim them).
        first = int(slots_.size());
        if (first + count > maxSlots)
            return -1;
        slots_.resize(std::size_t(first + count));
    } else {
        freeSlots_ -= std::size_t(count);
    }
    for (int i = first; i < first + count; ++i) {
        Slot& slot = slots_[std::size_t(i)];
        slot = Slot();
        slot.ticket = static_cast<std::int16_t>(i);
        slot.refs = 1;
        slot.status = Pending;
    }
    return first;
}

void ImageQueue::queueJobs(Kyen::PooledVector<Job>& jobs) {
    {
        std::lock_guard<std::mutex> lock(jobMutex_);
        for (Job& job : jobs)
            jobs_.push_front(std::move(job));
    }
    if (jobs.size() == 1)
        jobReady_.notify_one();
    else
        jobReady_.notify_all();
}

ImageQueue::Slot ImageQueue::popResult() {
    std::unique_lock<std::mutex> lock(resultMutex_);
    resultReady_.wait(lock, [this] { return !results_.empty(); });
    Slot result = std::move(results_.back());
    results_.pop_back();
    return result;
}

ImageQueue::Slot* ImageQueue::waitFor(int ticket) {
    if (ticket < 0 || ticket >= int(slots_.size()) || slots_[std::size_t(ticket)].status == Free)
        return nullptr;
    while (slots_[std::size_t(ticket)].status == Pending) {
        // Every pending slot has its job queued or running (requests are refused while no worker
        // runs, and stop lets every queued job finish), so a result is on its way.
        Slot result = popResult();
        slots_[std::size_t(result.ticket)].assign(std::move(result));
    }
    return &slots_[std::size_t(ticket)];
}

std::shared_ptr<ImageQueue::PixelBuffer> makePixelBuffer(const Image& image) {
    const unsigned channels = image.channels();
    if (image.pixels().empty() || channels < 1 || channels > 4 || image.width() == 0 ||
        image.height() == 0)
        return nullptr;
    auto buffer = std::make_shared<ImageQueue::PixelBuffer>();
    buffer->width = std::int32_t(image.width());
    buffer->height = std::int32_t(image.height());
    const std::size_t count = std::size_t(image.width()) * image.height();
    buffer->pixels.resize(count);
    const float scale = 1.0f / 255.0f;
    const std::uint8_t* in = image.pixels().data();
    for (std::size_t i = 0; i < count; ++i, in += channels) {
        Kyen::Rgba& out = buffer->pixels[i];
        switch (channels) {
        case 1:
            out = {in[0] * scale, in[0] * scale, in[0] * scale, 1.0f};
            break;
        case 2:
            out = {in[0] * scale, in[0] * scale, in[0] * scale, in[1] * scale};
            break;
        case 3:
            out = {in[0] * scale, in[1] * scale, in[2] * scale, 1.0f};
            break;
        default:
            out = {in[0] * scale, in[1] * scale, in[2] * scale, in[3] * scale};
            break;
        }
    }
    return buffer;
}

} // namespace Ky

void startImageQueue() {
    Ky::ImageQueue::instance().start();
}

void stopImageQueue() {
    Ky::ImageQueue::instance().clear();
}
