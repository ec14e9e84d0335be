// The choice of decoder: by the file name's extension first; a name without a known extension,
// or a file whose chosen decoder failed, is decoded by its signature (PNG when the file starts
// with the PNG signature, else JPEG). A decoder that failed is not run a second time on the same
// file: it would fail the same way. Bytes in memory go by their signature alone. A picture decoded
// ahead and offered (decoded_pictures.h) is taken instead of decoding the file.

#include "gfx/pictures/image.h"

#include "base/file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "gfx/pictures/decoded_pictures.h"
#include "gfx/pictures/image_decoders.h"

#include <cstring>

namespace {

// What follows the last '.' of the name; null when there is none.
const char* extensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

bool isOneOf(const char* text, const char* const* candidates, std::size_t count) {
    if (text == nullptr)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(text, candidates[i]) == 0)
            return true;
    }
    return false;
}

} // namespace

bool isJpegExtension(const char* extension) {
    static const char* const names[] = {"jpg", "jpeg", "JPG", "JPEG", "Jpg", "Jpeg"};
    return isOneOf(extension, names, sizeof names / sizeof names[0]);
}

bool isPngExtension(const char* extension) {
    static const char* const names[] = {"png", "PNG", "Png"};
    return isOneOf(extension, names, sizeof names / sizeof names[0]);
}

namespace Ky {

bool Image::load(const char* name, Kyen::FileSystem& fileSystem, bool mirror, bool flip, bool bgr,
                 std::string* error) {
    if (name == nullptr) {
        setDecodeError(error, unopenedText);
        return false;
    }
    if (const std::shared_ptr<DecodedPictures> offered = picturesOfferedThrough(fileSystem)) {
        switch (offered->take(name, fileSystem, mirror, flip, bgr, *this, error)) {
        case DecodedPictures::Take::Picture:
            return true;
        case DecodedPictures::Take::Failure:
            return false;
        case DecodedPictures::Take::None:
            break;
        }
    }
    const char* extension = extensionOf(name);
    const bool jpegNamed = isJpegExtension(extension);
    const bool pngNamed = isPngExtension(extension);
    if (jpegNamed && decodeJpegFile(name, fileSystem, this, mirror, flip, bgr, error))
        return true;
    if (pngNamed && decodePngFile(name, fileSystem, this, mirror, flip, bgr, error))
        return true;
    if (isPngFile(name, fileSystem))
        return !pngNamed && decodePngFile(name, fileSystem, this, mirror, flip, bgr, error);
    return !jpegNamed && decodeJpegFile(name, fileSystem, this, mirror, flip, bgr, error);
}

bool Image::loadMemory(const void* data, std::size_t size, bool mirror, bool flip, bool bgr,
                       std::string* error) {
    if (isPngData(data, size))
        return decodePngMemory(data, size, this, mirror, flip, bgr, error);
    return decodeJpegMemory(data, size, this, mirror, flip, bgr, error);
}

void logPictureFailure(const char* name, const std::string& text) {
    if (!Kyen::isEmptyName(name))
        Kyed::logMessage(printableName(name) + ": " + text);
}

bool loadPictureOrLog(Image& image, const char* name, Kyen::FileSystem& fileSystem, bool mirror,
                      bool flip, bool bgr) {
    std::string error;
    if (image.load(name, fileSystem, mirror, flip, bgr, &error))
        return true;
    logPictureFailure(name, error);
    return false;
}

ImageInfo Image::readInfo(const char* name, Kyen::FileSystem& fileSystem, bool bgr) {
    if (name == nullptr)
        return {};
    const char* extension = extensionOf(name);
    if (isJpegExtension(extension)) {
        const ImageInfo info = readJpegInfoFile(name, fileSystem, bgr);
        if (info.isValid())
            return info;
    } else if (isPngExtension(extension)) {
        const ImageInfo info = readPngInfoFile(name, fileSystem, bgr);
        if (info.isValid())
            return info;
    }
    if (isPngFile(name, fileSystem))
        return readPngInfoFile(name, fileSystem, bgr);
    return readJpegInfoFile(name, fileSystem, bgr);
}

ImageInfo Image::readInfoMemory(const void* data, std::size_t size, bool bgr) {
    if (isPngData(data, size))
        return readPngInfoMemory(data, size, bgr);
    return readJpegInfoMemory(data, size, bgr);
}

} // namespace Ky
