// The image queue's takes: waiting for a ticket's result and turning it into a texture, an image
// or floating-point pixels. Main thread only.

#include "gfx/pictures/image_queue.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture_cache.h"

#include <utility>

namespace Ky {

namespace {

// The pixels of a decoded image, unmapped and ready to be read by GL.
void finishImage(Image& image) {
    image.unmap(true);
    image.setKeepMapped(false);
    image.setStorageLocked(false);
}

} // namespace

std::shared_ptr<Texture> ImageQueue::makeTexture(Slot& slot, int ticket) {
    const JobParams& params = *slot.params;
    const TextureCacheKey key{params.name, params.modifiedTime, params.internalFormat,
                              params.target, params.params};
    // The same texture made meanwhile elsewhere (a reload's, of the file as saved, or a load's) is
    // taken rather than uploading the picture again: recorded over that one, a second texture
    // would stay alive beside it as long as their holders.
    std::shared_ptr<Texture> made;
    if (params.flags & useCacheFlag)
        made = TextureCache::instance().find(key);
    const bool makeIt = !(made && made->id() != 0);
    TextureDesc desc;
    if (params.target == GL_TEXTURE_CUBE_MAP) {
        // The six faces sit in the slots just before the cube's; each is taken (and freed) even
        // when another has failed.
        Image faces[6] = {Image(true), Image(true), Image(true),
                          Image(true), Image(true), Image(true)};
        bool allCame = true;
        for (int face = 0; face < 6; ++face) {
            std::shared_ptr<Image> image = takeImage(ticket - 6 + face);
            if (!image) {
                allCame = false;
                continue;
            }
            finishImage(*image);
            faces[face].swap(*image);
        }
        if (allCame && makeIt) {
            const Image* const order[6] = {&faces[0], &faces[1], &faces[2],
                                           &faces[3], &faces[4], &faces[5]};
            desc = TextureDesc::cubeFromImages(order, params.params, params.internalFormat);
        }
    } else if (slot.image && makeIt) {
        finishImage(*slot.image);
        if (params.target == GL_TEXTURE_2D)
            desc = TextureDesc::fromImage2d(*slot.image, params.params, params.internalFormat);
        else if (params.target == GL_TEXTURE_1D)
            desc = TextureDesc::fromImage1d(*slot.image, params.params, params.internalFormat);
    }
    if (!makeIt)
        return made;
    if (desc.id == 0)
        return nullptr;
    if (params.flags & useCacheFlag)
        return TextureCache::instance().insert(key, desc);
    return Texture::fromDesc(desc);
}

std::shared_ptr<Texture> ImageQueue::takeTexture(int ticket) {
    Slot* slot = waitFor(ticket);
    if (slot == nullptr)
        return nullptr;
    if (slot->status == Failed || slot->status == Awaiting) {
        release(*slot);
        return nullptr;
    }
    if (!(slot->texture && slot->texture->id() != 0)) {
        // Taking the faces of a cube map files other results but never resizes the table, so the
        // slot stays where it is.
        slot->texture = makeTexture(*slot, ticket);
        if (!slot->texture)
            slot->status = Failed;
    }
    std::shared_ptr<Texture> texture = slot->texture;
    release(*slot);
    return texture;
}

std::shared_ptr<Image> ImageQueue::takeImage(int ticket) {
    Slot* slot = waitFor(ticket);
    if (slot == nullptr)
        return nullptr;
    std::shared_ptr<Image> image;
    if (slot->status == Done) {
        image = slot->image;
        if (!image)
            slot->status = Failed;
    }
    release(*slot);
    return image;
}

std::shared_ptr<ImageQueue::PixelBuffer> ImageQueue::takePixels(int ticket) {
    Slot* slot = waitFor(ticket);
    if (slot == nullptr)
        return nullptr;
    std::shared_ptr<PixelBuffer> pixels;
    if (slot->status == Done) {
        if (!slot->pixelBuffer && slot->image)
            slot->pixelBuffer = makePixelBuffer(*slot->image);
        pixels = slot->pixelBuffer;
        if (!pixels)
            slot->status = Failed;
    }
    release(*slot);
    return pixels;
}

} // namespace Ky
