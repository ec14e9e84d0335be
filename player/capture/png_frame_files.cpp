#include "player/capture/png_frame_files.h"

#include "base/text.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Kyed {

namespace {

// libpng's errors end the write through its jump buffer; the message is kept for the exception,
// and the system's reason when writing the file failed (a full disk).
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    char message[200] = {};
    int writeErrno = 0;
};

void writePngData(png_structp png, png_bytep data, png_size_t size) {
    auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, size, write->file) != size) {
        write->writeErrno = errno != 0 ? errno : EIO;
        png_error(png, "the file cannot be written");
    }
}

void flushPngData(png_structp png) {
    auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(write->file) != 0) {
        write->writeErrno = errno != 0 ? errno : EIO;
        png_error(png, "the file cannot be written");
    }
}

void onPngError(png_structp png, png_const_charp text) {
    auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
    std::snprintf(write->message, sizeof write->message, "%s", text);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Writes the rows (each width RGBA pixels; the alpha is left out) to file. False with the reason
// in message on failure. No object with a destructor lives here: libpng leaves by longjmp.
bool writePng(std::FILE* file, std::int32_t width, std::int32_t height,
              const std::uint8_t* const* rows, PngWrite& write) {
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, onPngError, onPngWarning);
    if (write.png == nullptr)
        return false;
    write.info = png_create_info_struct(write.png);
    if (write.info == nullptr || setjmp(png_jmpbuf(write.png))) {
        png_destroy_write_struct(&write.png, &write.info);
        return false;
    }
    write.file = file;
    png_set_write_fn(write.png, &write, writePngData, flushPngData);
    // Speed over size: the user encodes the files again anyway.
    png_set_compression_level(write.png, 1);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    png_set_filler(write.png, 0, PNG_FILLER_AFTER);
    png_write_image(write.png, const_cast<png_bytepp>(rows));
    png_write_end(write.png, write.info);
    png_destroy_write_struct(&write.png, &write.info);
    return true;
}

} // namespace

namespace {

// "frame_" and n in at least six digits, ".png", after the given prefix.
void formatFrameName(char (&name)[48], const char* prefix, std::uint64_t n) {
    std::snprintf(name, sizeof name, "%sframe_%06llu.png", prefix,
                  static_cast<unsigned long long>(n));
}

} // namespace

std::string pngFrameName(std::uint64_t n) {
    char name[48];
    formatFrameName(name, "", n);
    return name;
}

bool isPngFrameName(const std::string& name) {
    const std::string start = "frame_";
    const std::string end = ".png";
    constexpr std::size_t minimumDigits = 6;
    if (name.size() < start.size() + minimumDigits + end.size() ||
        name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    for (std::size_t i = start.size(); i < name.size() - end.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

PngFrameFiles::PngFrameFiles(std::string folder, std::int32_t width, std::int32_t height,
                             std::uint64_t first)
    : folder_(std::move(folder)), width_(width), height_(height), first_(first), next_(first),
      rows_(static_cast<std::size_t>(height)) {
    path_.reserve(folder_.size() + 48);
}

void PngFrameFiles::writeFrame(const std::uint8_t* rgba) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    for (std::size_t y = 0; y < rows_.size(); ++y)
        rows_[y] = rgba + (rows_.size() - 1 - y) * stride;
    char name[48];
    formatFrameName(name, "/", next_);
    path_.assign(folder_);
    path_.append(name);

    // Made new: a file or a link of the frame's name (which appeared during the capture) is
    // neither written over nor followed.
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int cause = errno;
        if (fd >= 0) {
            ::close(fd);
            std::remove(path_.c_str());
        }
        throw std::runtime_error(printableName(path_) +
                                 ": cannot be written: " + std::strerror(cause));
    }
    PngWrite write;
    const bool written = writePng(file, width_, height_, rows_.data(), write);
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno != 0 ? errno : EIO;
    if (!written || !closed) {
        std::remove(path_.c_str());
        const std::string reason = write.writeErrno != 0 ? std::strerror(write.writeErrno)
                                   : !written            ? write.message
                                                         : std::strerror(closeErrno);
        throw std::runtime_error(printableName(path_) + ": cannot be written: " + reason);
    }
    ++next_;
}

} // namespace Kyed
