#pragma once
// The loading state shared by the file texture nodes: the loaded texture, the ticket of a pending
// image-queue request and the image header read ahead for that request. A node loads one file
// (1D and 2D textures) or six face files (cube maps), either at once through Ky::Texture or in
// the background through Ky::ImageQueue; all files are read through the process-wide file system.
// Main thread only.

#include "base/block_pool.h"
#include "gfx/objects/texture.h"
#include "gfx/pictures/image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kyed::Effect {

// What one load or request asks for. names holds one name first, or the six cube faces in face
// order; made at every preload and activation, they come from the block pools.
struct FileTextureRequest {
    std::uint32_t target = 0; // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    std::array<Kyen::PooledString, 6> names;
    Ky::TextureParams params = Ky::TextureParams::defaults;
    bool useCache = true;

    std::size_t nameCount() const;
    // Whether every name is non-empty.
    bool allNamed() const;
};

class FileTextureLoad {
public:
    FileTextureLoad() = default;
    // Takes a pending ticket, so that its queue slot is freed.
    ~FileTextureLoad();
    FileTextureLoad(const FileTextureLoad&) = delete;
    FileTextureLoad& operator=(const FileTextureLoad&) = delete;

    const std::shared_ptr<Ky::Texture>& texture() const { return texture_; }
    int ticket() const { return ticket_; }
    const Ky::ImageInfo& header() const { return header_; }

    // A prefetch hint for each file to the process-wide file system.
    void prefetch(const FileTextureRequest& request) const;
    // 1D and 2D: the header of the file when it is named (all zero when it cannot be read). Cube:
    // the common header of the six faces when all are named and agree in channels and size, else
    // all zero.
    void readHeader(const FileTextureRequest& request);
    // Queues the files unless a ticket is pending (a cube map only with all six faces named); the
    // queue may refuse, which leaves no ticket.
    void request(const FileTextureRequest& request);
    // Drops the texture, then takes the pending ticket, or else loads at once (a cube map only
    // with all six faces named).
    void reload(const FileTextureRequest& request);
    void dropTexture() { texture_.reset(); }

private:
    void takeTicket();

    std::shared_ptr<Ky::Texture> texture_;
    int ticket_ = -1;
    Ky::ImageInfo header_;
};

} // namespace Kyed::Effect
