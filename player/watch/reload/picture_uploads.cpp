#include "player/watch/reload/picture_uploads.h"

#include "gfx/binding/gl_api.h"
#include "gfx/pictures/decoded_pictures.h"
#include "gfx/pictures/image_queue.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace KyWatch {

PictureUploads::PictureUploads(std::shared_ptr<const Ky::DecodedPictures> pictures)
    : pictures_(std::move(pictures)) {
    if (pictures_ == nullptr)
        return;
    pictures_->forEachPicture(
        [this](const std::string& name, std::int64_t modifiedTime, const Ky::Image& image) {
            // The loads made of the file while watching, and those asked of the image queue and
            // not taken yet, are those the new version will make again (now or when a scene
            // nears), unless the save changed them too.
            std::vector<TextureCacheKey> keys =
                TextureCache::instance().loadsOf(name.c_str(), GL_TEXTURE_2D);
            for (TextureCacheKey& asked :
                 Ky::ImageQueue::instance().textureRequestsOf(name.c_str(), GL_TEXTURE_2D))
                keys.push_back(std::move(asked));
            for (std::size_t i = 0; i < keys.size(); ++i) {
                TextureCacheKey& key = keys[i];
                key.modifiedTime = modifiedTime;
                if (std::find(keys.begin(), keys.begin() + std::ptrdiff_t(i), key) !=
                    keys.begin() + std::ptrdiff_t(i))
                    continue; // made once for all its loads
                // Made already of the file as saved (the playing version loaded a small picture
                // itself): held, not made a second time.
                std::shared_ptr<Ky::Texture> made = TextureCache::instance().find(key);
                if (made && made->id() != 0) {
                    uploads_.push_back({key, nullptr, std::move(made)});
                    continue;
                }
                auto texture =
                    std::make_unique<Ky::SteppedTexture2d>(image, key.params, key.internalFormat);
                uploads_.push_back({key, std::move(texture), nullptr});
            }
        });
}

bool PictureUploads::step(std::size_t byteBudget) {
    const auto done = [](const Upload& upload) {
        return !upload.texture || upload.texture->done();
    };
    while (next_ < uploads_.size() && done(uploads_[next_]))
        ++next_;
    if (next_ < uploads_.size())
        uploads_[next_].texture->step(byteBudget);
    while (next_ < uploads_.size() && done(uploads_[next_]))
        ++next_;
    return next_ == uploads_.size();
}

std::vector<PictureUploads::Entered> PictureUploads::enter() {
    std::vector<Entered> entered;
    for (Upload& upload : uploads_) {
        // One made meanwhile by the playing version (its take of a request of the file as saved)
        // is the one held: recorded over it, the one made here would leave two alive.
        std::shared_ptr<Ky::Texture> texture = std::move(upload.made);
        if (!texture)
            texture = TextureCache::instance().find(upload.key);
        if (!(texture && texture->id() != 0))
            texture = TextureCache::instance().insert(upload.key, upload.texture->take());
        if (texture)
            entered.push_back({upload.key.name.c_str(), std::move(texture)});
    }
    return entered;
}

} // namespace KyWatch
