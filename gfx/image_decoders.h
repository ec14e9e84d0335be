#pragma once
// The PNG and JPEG decoders and header readers behind Ky::Image. Each reports failure only by its
// result (false, or an all-zero Ky::ImageInfo); library errors never escape. The decoders keep all
// their state in the call, so any number may run at once on different threads, each on its own
// image and source.
//
// Options: mirror reverses the pixel order of each row; flip stores the rows bottom-up; bgr makes
// colour images 4-channel B-G-R-A (and sets the image's bgr flag), grey images stay grey.
//
// The file forms open the name through the file system given; the memory forms refuse a null
// pointer, and sizes below 9 (PNG) or of 0 (JPEG). A decoder ends with image.unmap(false).

#include "gfx/image.h"

#include <cstddef>

bool decodeJpegFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
                    bool flip, bool bgr);
bool decodeJpegMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                      bool bgr);
Ky::ImageInfo readJpegInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr);
Ky::ImageInfo readJpegInfoMemory(const void* data, std::size_t size, bool bgr);
// Whether the JPEG header can be read.
bool isJpegFile(const char* name, Kyen::FileSystem& fileSystem);
bool isJpegData(const void* data, std::size_t size);

bool decodePngFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
                   bool flip, bool bgr);
bool decodePngMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                     bool bgr);
Ky::ImageInfo readPngInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr);
Ky::ImageInfo readPngInfoMemory(const void* data, std::size_t size, bool bgr);
// Whether the first eight bytes are the PNG signature.
bool isPngFile(const char* name, Kyen::FileSystem& fileSystem);
bool isPngData(const void* data, std::size_t size);

// "jpg", "jpeg", "JPG", "JPEG", "Jpg", "Jpeg" (exactly; other mixes of case are not).
bool isJpegExtension(const char* extension);
// "png", "PNG", "Png".
bool isPngExtension(const char* extension);
