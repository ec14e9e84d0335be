#pragma once
// The PNG and JPEG decoders and header readers behind Ky::Image. Each reports failure only by its
// result (false, or an all-zero Ky::ImageInfo); library errors never escape, and the libraries
// write nothing to standard error: their error texts are caught, their warnings dropped. A decoder
// given an error string sets it on failure to the library's text of the error ("IHDR: CRC error",
// "Not a JPEG file: starts with 0x89 0x50") or to the reason it gave up before the library ran;
// it leaves the string alone on success. The decoders keep all their state in the call, so any
// number may run at once on different threads, each on its own image and source.
//
// Options: mirror reverses the pixel order of each row; flip stores the rows bottom-up; bgr makes
// colour images 4-channel B-G-R-A (and sets the image's bgr flag), grey images stay grey.
//
// The file forms open the name through the file system given; the memory forms refuse a null
// pointer, and sizes below 9 (PNG) or of 0 (JPEG). A decoder ends with image.unmap(false).

#include "gfx/pictures/image.h"

#include <cstddef>
#include <string>

bool decodeJpegFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
                    bool flip, bool bgr, std::string* error = nullptr);
bool decodeJpegMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                      bool bgr, std::string* error = nullptr);
Ky::ImageInfo readJpegInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr);
Ky::ImageInfo readJpegInfoMemory(const void* data, std::size_t size, bool bgr);
// Whether the JPEG header can be read.
bool isJpegFile(const char* name, Kyen::FileSystem& fileSystem);
bool isJpegData(const void* data, std::size_t size);

bool decodePngFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
                   bool flip, bool bgr, std::string* error = nullptr);
bool decodePngMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                     bool bgr, std::string* error = nullptr);
Ky::ImageInfo readPngInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr);
Ky::ImageInfo readPngInfoMemory(const void* data, std::size_t size, bool bgr);
// Whether the first eight bytes are the PNG signature.
bool isPngFile(const char* name, Kyen::FileSystem& fileSystem);
bool isPngData(const void* data, std::size_t size);

// "jpg", "jpeg", "JPG", "JPEG", "Jpg", "Jpeg" (exactly; other mixes of case are not).
bool isJpegExtension(const char* extension);
// "png", "PNG", "Png".
bool isPngExtension(const char* extension);

// The room a decoder keeps for a library's error text (longer texts are cut).
constexpr std::size_t decodeMessageSize = 200;
// The reasons a decoder gives up before its library runs.
constexpr const char* noImageText = "no image to decode into";
constexpr const char* unopenedText = "cannot be opened";

// *error = text, when error is not null.
inline void setDecodeError(std::string* error, const char* text) {
    if (error != nullptr)
        *error = text;
}
