// The GPU resources a mesh shares among the instances that draw it: its vertex and index buffers,
// held weakly by the mesh and strongly by the instances, and its textures, decoded by the image
// queue after a request or loaded at once when first needed.

#include "base/global_file_system.h"
#include "effect/kym/file/records.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/pictures/image_queue.h"

namespace Kyed::Effect::Kym {

namespace {

// The live buffer the weak reference leads to, else one made from size bytes at data, kept
// weakly.
std::shared_ptr<Ky::HwBuffer> sharedBuffer(std::weak_ptr<Ky::HwBuffer>& held, std::uint32_t target,
                                           std::size_t size, const void* data) {
    if (std::shared_ptr<Ky::HwBuffer> alive = held.lock())
        return alive;
    std::shared_ptr<Ky::HwBuffer> buffer =
        Ky::HwBuffer::createWithData(target, size, data, GL_STATIC_DRAW);
    // The mesh keeps no strong reference, so the buffer goes when its last holder lets go; a later
    // call uploads the mesh's data again.
    held = buffer;
    return buffer;
}

// A texture object may still be held while its id is 0; such an entry counts as gone and is
// fetched again.
bool isAlive(const MeshTexture& entry) {
    const std::shared_ptr<Ky::Texture> texture = entry.texture.lock();
    return texture && texture->id() != 0;
}

} // namespace

Ky::TextureParams meshTextureParams(std::uint8_t flags) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.srgb = (flags & SamplingFlag::srgb) != 0;
    params.wrapS = (flags & SamplingFlag::clampS) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    params.wrapT = params.wrapR =
        (flags & SamplingFlag::clampT) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if ((flags & SamplingFlag::trilinear) != 0)
        params.minFilter = GL_LINEAR_MIPMAP_LINEAR;
    // Must follow the trilinear choice, which may just have set a mipmap filter: trilinear without
    // mipmaps ends as GL_LINEAR. OpenGL treats a texture lacking its mip levels as incomplete
    // under a mipmap filter.
    if ((flags & SamplingFlag::mipmaps) == 0) {
        if (params.minFilter == GL_LINEAR_MIPMAP_NEAREST ||
            params.minFilter == GL_LINEAR_MIPMAP_LINEAR)
            params.minFilter = GL_LINEAR;
        else if (params.minFilter == GL_NEAREST_MIPMAP_NEAREST ||
                 params.minFilter == GL_NEAREST_MIPMAP_LINEAR)
            params.minFilter = GL_NEAREST;
    }
    if ((flags & SamplingFlag::anisotropic) != 0)
        params.maxAnisotropy = 4;
    return params;
}

Mesh::~Mesh() {
    for (MeshTexture& entry : textures_) {
        // Redeems tickets still open and drops the result, so that this mesh leaves no request of
        // its own unclaimed.
        if (entry.ticket >= 0)
            Ky::ImageQueue::instance().takeTexture(entry.ticket);
        entry.ticket = -1;
    }
}

std::shared_ptr<Ky::HwBuffer> Mesh::vertexBuffer() const {
    // Drawing needs both lists, so if either is empty this and indexBuffer() both return null.
    if (vertices.empty() || faces.empty())
        return nullptr;
    return sharedBuffer(vertexBuffer_, GL_ARRAY_BUFFER, vertices.size() * sizeof(float),
                        vertices.data());
}

std::shared_ptr<Ky::HwBuffer> Mesh::indexBuffer() const {
    if (vertices.empty() || faces.empty())
        return nullptr;
    return sharedBuffer(indexBuffer_, GL_ELEMENT_ARRAY_BUFFER, faces.size() * sizeof(Face),
                        faces.data());
}

void Mesh::requestTextures() const {
    for (MeshTexture& entry : textures_) {
        if (entry.ticket >= 0 || isAlive(entry))
            continue;
        const int ticket = Ky::ImageQueue::instance().requestTexture2d(
            entry.path.c_str(), meshTextureParams(entry.flags), 0, true, entry.info);
        // A negative answer is stored as -1, the mark for no ticket, which leaves the entry to the
        // direct load in texture().
        entry.ticket = static_cast<std::int16_t>(ticket < 0 ? -1 : ticket);
    }
}

std::shared_ptr<Ky::Texture> Mesh::texture(std::size_t i) const {
    // A range's slot of -1 turns into a huge std::size_t when passed here, so it gives null like
    // any index past the table.
    if (i >= textures_.size())
        return nullptr;
    MeshTexture& entry = textures_[i];
    if (entry.ticket >= 0) {
        std::shared_ptr<Ky::Texture> taken = Ky::ImageQueue::instance().takeTexture(entry.ticket);
        // A ticket is redeemed once. If the queue gave null, this call returns null as well, and a
        // later call without a new ticket loads the file directly.
        entry.ticket = -1;
        entry.texture = taken;
        return taken;
    }
    if (std::shared_ptr<Ky::Texture> alive = entry.texture.lock(); alive && alive->id() != 0)
        return alive;
    std::shared_ptr<Ky::Texture> loaded = Ky::Texture::load2d(
        entry.path, meshTextureParams(entry.flags), 0, true, *Kyen::globalFileSystem());
    entry.texture = loaded;
    return loaded;
}

} // namespace Kyed::Effect::Kym
