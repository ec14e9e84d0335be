#pragma once
// Ky::DecodedPictures: pictures decoded ahead of the loads that will want them, so that the
// decoding (the long part of reading a large picture) runs on another thread while the main
// thread goes on drawing. Pictures are decoded as textures load theirs (rows flipped, colour as
// B-G-R-A), each with the modified time its file had when it was read.
//
// When they are offered to a load (PictureOfferingFileSystem), Image::load takes a picture from
// them instead of decoding its file, when the name and the options are the same and the file's
// modified time is still the one it was decoded at (else the file is decoded as always). Each
// picture is taken once: its pixels move into the loading image, so the set holds only what no
// load took yet, and all of it goes with the set. A failed decode is offered too: the load fails
// with the decoder's text, without decoding again. Any thread may take (the image queue's workers
// load too).

#include "base/file_system.h"
#include "gfx/pictures/image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Ky {

class DecodedPictures {
public:
    // Whether name is one a picture decoder would take by its extension (PNG or JPEG).
    static bool isPictureName(const std::string& name);

    // Decodes name through fileSystem and holds the result, failure or picture. False (nothing
    // held) when cancelled turned true before the decode ended: the file is then read no further.
    bool decode(const std::string& name, Kyen::FileSystem& fileSystem,
                const std::atomic<bool>& cancelled);

    // The picture of name for a load with those options, moved into image (a picture) or its
    // failure's text into error (when given); nothing when none of name was decoded, the options
    // differ or the file has changed since. Taken pictures are gone from the set.
    enum class Take { None, Picture, Failure };
    Take take(const char* name, Kyen::FileSystem& fileSystem, bool mirror, bool flip, bool bgr,
              Image& image, std::string* error);

    // Gives each failure no load took to the log, as a load of it would have (logPictureFailure),
    // while its file is still the one decoded, and drops it: a version that draws a picture only
    // at a later time fails by it when it is read, not when that time comes.
    void logFailuresNotTaken(Kyen::FileSystem& fileSystem);

    // Whether a picture (not a failure) of name is held: a load of it would take it.
    bool holdsPicture(const char* name) const;
    // Calls visit with each picture held (not the failures), its name and the modified time its
    // file had when it was decoded. An image stays valid until it is taken or the set goes.
    void forEachPicture(const std::function<void(const std::string& name, std::int64_t modifiedTime,
                                                 const Image& image)>& visit) const;
    std::size_t count() const;
    // The bytes of the pixels held.
    std::size_t byteSize() const;

private:
    struct Decoded {
        std::int64_t modifiedTime = 0;
        bool decoded = false;
        std::string error;
        std::unique_ptr<Image> image;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Decoded> pictures_;
};

// A file system that reads through another and offers pictures decoded ahead to the loads that
// read through it: Image::load takes a picture from them (see DecodedPictures) instead of decoding
// its file. Withdrawn, it only reads through; a load that already took a reference to the pictures
// finishes with it, and the pixels no load took go when the last reference does.
class PictureOfferingFileSystem : public Kyen::FileSystem {
public:
    PictureOfferingFileSystem(std::shared_ptr<Kyen::FileSystem> files,
                              std::shared_ptr<DecodedPictures> pictures);

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;
    std::unique_ptr<std::ostream> openWrite(const char* name) override;
    std::int64_t modifiedTime(const char* name) override;
    void prefetch(const char* name) override;

    // The pictures offered; null once withdrawn.
    std::shared_ptr<DecodedPictures> pictures() const;
    void withdraw();

private:
    const std::shared_ptr<Kyen::FileSystem> files_;
    mutable std::mutex mutex_;
    std::shared_ptr<DecodedPictures> pictures_; // guarded by mutex_
};

// The pictures offered to loads through fileSystem: null unless it offers some.
std::shared_ptr<DecodedPictures> picturesOfferedThrough(Kyen::FileSystem& fileSystem);

// Offers pictures to the loads through the process's file system while alive (main thread): the
// file system is read through a PictureOfferingFileSystem over it meanwhile, and is put back, the
// offer withdrawn, when the scope ends (what kept the offering file system reads through it). Null
// pictures offer nothing and leave the file system as it is.
class OfferedPictures {
public:
    explicit OfferedPictures(std::shared_ptr<DecodedPictures> pictures);
    ~OfferedPictures();
    OfferedPictures(const OfferedPictures&) = delete;
    OfferedPictures& operator=(const OfferedPictures&) = delete;

private:
    std::shared_ptr<Kyen::FileSystem> previous_;
    std::shared_ptr<PictureOfferingFileSystem> offering_;
};

} // namespace Ky
