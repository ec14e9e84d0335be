/*
 * Pictures are decoded on one thread and handed to loads on another through a map guarded by a
 * mutex. decode runs the decoder without the lock, reading through streams that end when a flag
 * turns true, and locks only to store the result. take moves an entry out under the lock, then
 * checks the file's modified time before its pixels are swapped into the loading image.
 * OfferedPictures puts a PictureOfferingFileSystem in place as the global file system, and
 * picturesOfferedThrough finds the set again from the file system a load was given.
 */
#include "gfx/pictures/decoded_pictures.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "gfx/pictures/image_decoders.h"

#include <cstring>
#include <streambuf>
#include <utility>
#include <vector>

namespace Ky {

namespace {

// The options pictures are decoded with: those of textures made from files.
constexpr bool decodedMirror = false;
constexpr bool decodedFlip = true;
constexpr bool decodedBgr = true;

// A stream buffer that reads from another stream until cancelled turns true, then reports the
// end of the file: the decoder reading it stops at its next read.
class CancellableBuffer : public std::streambuf {
public:
    CancellableBuffer(std::unique_ptr<std::istream> source, const std::atomic<bool>& cancelled)
        : source_(std::move(source)), cancelled_(cancelled) {}

protected:
    // Refills one block at a time: a file of 100000 bytes arrives as 65536, then 34464, then the
    // end. The short read sets the source's fail state, so gcount decides, not the stream's state.
    // Seeking is not overridden, so the stream can only be read forwards.
    int_type underflow() override {
        // Tested once per refill, so bytes already in the block are still delivered after a
        // cancel.
        if (cancelled_.load(std::memory_order_relaxed))
            return traits_type::eof();
        source_->read(buffer_, sizeof buffer_);
        const std::streamsize got = source_->gcount();
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        // to_int_type keeps a byte of 0xFF distinct from eof.
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::unique_ptr<std::istream> source_;
    const std::atomic<bool>& cancelled_;
    char buffer_[64 * 1024];
};

class CancellableStream : public std::istream {
public:
    CancellableStream(std::unique_ptr<std::istream> source, const std::atomic<bool>& cancelled)
        : std::istream(nullptr), buffer_(std::move(source), cancelled) {
        // The base is constructed before buffer_, so it starts with a null buffer; setting the
        // real one here also clears the bad state that null left.
        rdbuf(&buffer_);
    }

private:
    CancellableBuffer buffer_;
};

// The file system of a decode that may be cancelled: its streams end once cancelled is true.
class CancellableFileSystem : public Kyen::FileSystem {
public:
    CancellableFileSystem(Kyen::FileSystem& files, const std::atomic<bool>& cancelled)
        : files_(files), cancelled_(cancelled) {}

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        std::unique_ptr<std::istream> stream = files_.openRead(name, sizeOut);
        if (stream == nullptr)
            return nullptr;
        return std::make_unique<CancellableStream>(std::move(stream), cancelled_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override { return files_.modifiedTime(name); }

private:
    Kyen::FileSystem& files_;
    const std::atomic<bool>& cancelled_;
};

} // namespace

bool DecodedPictures::isPictureName(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    // A dot in a directory is no extension: in "pics.old/readme" the last dot is at 4 and a slash
    // follows at 8, so the answer is false.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return false;
    const char* extension = name.c_str() + dot + 1;
    return isPngExtension(extension) || isJpegExtension(extension);
}

bool DecodedPictures::decode(const std::string& name, Kyen::FileSystem& fileSystem,
                             const std::atomic<bool>& cancelled) {
    Decoded picture;
    // Read before the decode: if the file changes meanwhile, the older time is held and take
    // refuses the picture.
    picture.modifiedTime = fileSystem.modifiedTime(name.c_str());
    // Without buffer objects the pixels go to ordinary memory, which needs no GL buffer calls on
    // this thread.
    picture.image = std::make_unique<Image>(false);
    // This wrapper is not a PictureOfferingFileSystem, so the load below finds no offer and really
    // decodes, even when fileSystem offers pictures.
    CancellableFileSystem files(fileSystem, cancelled);
    try {
        picture.decoded = picture.image->load(name.c_str(), files, decodedMirror, decodedFlip,
                                              decodedBgr, &picture.error);
    } catch (...) {
        // Out of memory: the load decodes the file itself, and fails there as it will.
        return false;
    }
    // A cancelled stream looks like a truncated file, so whatever the decoder made of it, error or
    // picture, must not be held.
    if (cancelled.load(std::memory_order_relaxed))
        return false;
    // Keeps the rule the readers of the map rely on: image is non-null exactly when decoded is
    // true.
    if (!picture.decoded)
        picture.image.reset();
    const std::lock_guard<std::mutex> lock(mutex_);
    pictures_[name] = std::move(picture);
    return true;
}

DecodedPictures::Take DecodedPictures::take(const char* name, Kyen::FileSystem& fileSystem,
                                            bool mirror, bool flip, bool bgr, Image& image,
                                            std::string* error) {
    // A mismatch leaves the entry in the set for a later load. Locked storage must stay with its
    // image, and the swap below would replace it.
    if (name == nullptr || mirror != decodedMirror || flip != decodedFlip || bgr != decodedBgr ||
        image.storageLocked())
        return Take::None;
    Decoded picture;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = pictures_.find(name);
        if (found == pictures_.end())
            return Take::None;
        // Moved out and erased under one lock, so of two threads asking for the same name only one
        // gets it.
        picture = std::move(found->second);
        pictures_.erase(found);
    }
    // Asked after the lock is released. An outdated entry has already left the set and is freed on
    // return.
    if (fileSystem.modifiedTime(name) != picture.modifiedTime)
        return Take::None;
    if (!picture.decoded) {
        if (error != nullptr)
            *error = picture.error;
        return Take::Failure;
    }
    // No pixels are copied. The flags change hands too, and the caller's former storage is
    // released with picture.
    image.swap(*picture.image);
    return Take::Picture;
}

void DecodedPictures::logFailuresNotTaken(Kyen::FileSystem& fileSystem) {
    // Collected under the lock but logged after it, so that neither the file system nor the log is
    // called with the mutex held.
    std::vector<std::pair<std::string, Decoded>> failures;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto found = pictures_.begin(); found != pictures_.end();) {
            if (found->second.decoded) {
                ++found;
                continue;
            }
            failures.emplace_back(found->first, std::move(found->second));
            found = pictures_.erase(found);
        }
    }
    for (const auto& [name, failure] : failures) {
        if (fileSystem.modifiedTime(name.c_str()) == failure.modifiedTime)
            logPictureFailure(name.c_str(), failure.error);
    }
}

bool DecodedPictures::holdsPicture(const char* name) const {
    if (name == nullptr)
        return false;
    // The file's modified time is not compared here; take does that.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pictures_.find(name);
    return found != pictures_.end() && found->second.decoded;
}

void DecodedPictures::forEachPicture(
    const std::function<void(const std::string&, std::int64_t, const Image&)>& visit) const {
    // Held during every visit, so visit must not call back into a method of this set that locks:
    // the mutex is not recursive.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, picture] : pictures_) {
        if (picture.decoded)
            visit(name, picture.modifiedTime, *picture.image);
    }
}

std::size_t DecodedPictures::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pictures_.size();
}

std::size_t DecodedPictures::byteSize() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& entry : pictures_) {
        if (entry.second.image != nullptr)
            bytes += entry.second.image->byteSize();
    }
    return bytes;
}

PictureOfferingFileSystem::PictureOfferingFileSystem(std::shared_ptr<Kyen::FileSystem> files,
                                                     std::shared_ptr<DecodedPictures> pictures)
    : files_(std::move(files)), pictures_(std::move(pictures)) {}

std::unique_ptr<std::istream> PictureOfferingFileSystem::openRead(const char* name,
                                                                  std::size_t* sizeOut) {
    return files_->openRead(name, sizeOut);
}

std::unique_ptr<std::ostream> PictureOfferingFileSystem::openWrite(const char* name) {
    return files_->openWrite(name);
}

std::int64_t PictureOfferingFileSystem::modifiedTime(const char* name) {
    return files_->modifiedTime(name);
}

void PictureOfferingFileSystem::prefetch(const char* name) {
    files_->prefetch(name);
}

std::shared_ptr<DecodedPictures> PictureOfferingFileSystem::pictures() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
}

void PictureOfferingFileSystem::withdraw() {
    // Declared before the lock, so it is destroyed after the unlock: freeing the pixels does not
    // hold up callers of pictures().
    std::shared_ptr<DecodedPictures> withdrawn;
    const std::lock_guard<std::mutex> lock(mutex_);
    withdrawn.swap(pictures_);
}

std::shared_ptr<DecodedPictures> picturesOfferedThrough(Kyen::FileSystem& fileSystem) {
    const auto* offering = dynamic_cast<const PictureOfferingFileSystem*>(&fileSystem);
    return offering != nullptr ? offering->pictures() : nullptr;
}

OfferedPictures::OfferedPictures(std::shared_ptr<DecodedPictures> pictures) {
    if (pictures == nullptr)
        return;
    previous_ = Kyen::globalFileSystem();
    offering_ = std::make_shared<PictureOfferingFileSystem>(previous_, std::move(pictures));
    Kyen::setGlobalFileSystem(offering_);
}

OfferedPictures::~OfferedPictures() {
    if (offering_ == nullptr)
        return;
    // Put back first, so new users of the global file system no longer reach the offer when it is
    // withdrawn. Nested scopes must end in reverse order, since each restores what it found.
    Kyen::setGlobalFileSystem(previous_);
    offering_->withdraw();
}

} // namespace Ky
