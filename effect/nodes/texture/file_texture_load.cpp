/*
 * Turns the file names of a request into a texture, either directly through Ky::Texture or by way
 * of an image-queue ticket. On the queued path readHeader() comes first, because request() hands
 * the stored header to the queue; reload() then exchanges the ticket for the texture. The ticket
 * number carries the state between these calls: zero or more means a request is pending, -1 that
 * there is none.
 */
#include "effect/nodes/texture/file_texture_load.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/pictures/image_queue.h"

#include <algorithm>
#include <array>

namespace Kyed::Effect {

namespace {

constexpr std::size_t cubeFaces = 6;

using FaceNames = std::array<const char*, cubeFaces>;

// The pointers lead into the strings of the request, so the array may be used only while that
// request lives unchanged.
FaceNames faceNames(const FileTextureRequest& request) {
    FaceNames names{};
    for (std::size_t face = 0; face < cubeFaces; ++face)
        names[face] = request.names[face].c_str();
    return names;
}

bool sameHeader(const Ky::ImageInfo& a, const Ky::ImageInfo& b) {
    return a.channels == b.channels && a.width == b.width && a.height == b.height;
}

// The header of all six faces when they agree, else all zero.
Ky::ImageInfo commonFaceHeader(const FileTextureRequest& request, Kyen::FileSystem& fileSystem) {
    const Ky::ImageInfo first = Ky::Image::readInfo(request.names[0].c_str(), fileSystem, true);
    if (!first.isValid())
        return {};
    for (std::size_t face = 1; face < cubeFaces; ++face) {
        const Ky::ImageInfo other =
            Ky::Image::readInfo(request.names[face].c_str(), fileSystem, true);
        // One differing face is enough: five faces of 512 by 512 and one of 256 by 256 give the
        // zero header.
        if (!sameHeader(other, first))
            return {};
    }
    return first;
}

} // namespace

std::size_t FileTextureRequest::nameCount() const {
    return target == GL_TEXTURE_CUBE_MAP ? cubeFaces : 1;
}

bool FileTextureRequest::allNamed() const {
    // For a 1D or 2D target just the first name counts; the other five stay empty there and must
    // not fail the test.
    return std::none_of(names.begin(), names.begin() + std::ptrdiff_t(nameCount()),
                        [](const Kyen::PooledString& name) { return name.empty(); });
}

FileTextureLoad::~FileTextureLoad() {
    takeTicket();
}

void FileTextureLoad::prefetch(const FileTextureRequest& request) const {
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    for (std::size_t i = 0; i < request.nameCount(); ++i)
        fileSystem->prefetch(request.names[i].c_str());
}

void FileTextureLoad::readHeader(const FileTextureRequest& request) {
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    if (request.target == GL_TEXTURE_CUBE_MAP) {
        // Cleared first, so that a cube map with a missing face name doesn't keep the header of
        // its earlier files.
        header_ = {};
        if (request.allNamed())
            header_ = commonFaceHeader(request, *fileSystem);
    } else if (!request.names[0].empty()) {
        header_ = Ky::Image::readInfo(request.names[0].c_str(), *fileSystem, true);
    }
}

void FileTextureLoad::request(const FileTextureRequest& request) {
    // A second request would overwrite the pending ticket number, and the first one could no
    // longer be taken.
    if (ticket_ >= 0)
        return;
    Ky::ImageQueue& queue = Ky::ImageQueue::instance();
    if (request.target == GL_TEXTURE_CUBE_MAP) {
        if (!request.allNamed())
            return;
        const FaceNames names = faceNames(request);
        ticket_ =
            queue.requestTextureCube(names.data(), request.params, 0, request.useCache, header_);
    } else {
        ticket_ = queue.requestTexture(request.target, request.names[0].c_str(), request.params, 0,
                                       request.useCache, header_);
    }
    // Folds every negative answer into -1, while 0 remains a valid ticket.
    ticket_ = std::max(ticket_, -1);
}

void FileTextureLoad::reload(const FileTextureRequest& request) {
    texture_.reset();
    if (ticket_ >= 0) {
        takeTicket();
        // The queued request stands in for the direct load; going on would load the files a second
        // time.
        return;
    }
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    if (request.target == GL_TEXTURE_CUBE_MAP) {
        if (!request.allNamed())
            return;
        const FaceNames names = faceNames(request);
        texture_ =
            Ky::Texture::loadCube(names.data(), request.params, 0, request.useCache, *fileSystem);
    } else if (request.target == GL_TEXTURE_1D) {
        texture_ = Ky::Texture::load1d(request.names[0].c_str(), request.params, 0,
                                       request.useCache, *fileSystem);
    } else {
        texture_ = Ky::Texture::load2d(request.names[0].c_str(), request.params, 0,
                                       request.useCache, *fileSystem);
    }
}

void FileTextureLoad::takeTicket() {
    if (ticket_ < 0)
        return;
    texture_ = Ky::ImageQueue::instance().takeTexture(ticket_);
    // Forgetting the number keeps a later reload() or the destructor from taking the same ticket
    // twice, and lets request() queue again.
    ticket_ = -1;
}

} // namespace Kyed::Effect
