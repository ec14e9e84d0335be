#include "player/watch/reload/picture_uploads.h"

#include "gfx/binding/gl_api.h"
#include "gfx/pictures/decoded_pictures.h"

#include <set>
#include <utility>

namespace KyWatch {

PictureUploads::PictureUploads(std::shared_ptr<const Ky::DecodedPictures> pictures,
                               const Ky::ImportedStorage* importedStorage)
    : pictures_(std::move(pictures)) {
    if (pictures_ == nullptr)
        return;
    pictures_->forEachPicture(
        [this, importedStorage](const std::string& name, std::int64_t modifiedTime,
                                const Ky::Image& image) {
            // The loads the playing version made of the file are those the new one will make
            // again, unless the save changed them too.
            for (TextureCacheKey key : TextureCache::instance().keysOf(name.c_str(), GL_TEXTURE_2D)) {
                key.modifiedTime = modifiedTime;
                auto texture = std::make_unique<Ky::SteppedTexture2d>(
                    image, key.params, key.internalFormat, importedStorage);
                uploads_.push_back({std::move(key), std::move(texture)});
            }
        });
}

void PictureUploads::primeDriver(const Ky::ImportedStorage* importedStorage) {
    std::set<std::uint32_t> primed; // the formats
    for (const TextureCacheKey& key : TextureCache::instance().keys(GL_TEXTURE_2D)) {
        const std::shared_ptr<Ky::Texture> texture = TextureCache::instance().find(key);
        if (texture && primed.count(texture->internalFormat()) == 0 &&
            Ky::primeSteppedTextures(texture->internalFormat(), key.params, importedStorage))
            primed.insert(texture->internalFormat());
    }
}

bool PictureUploads::step(std::size_t byteBudget) {
    if (next_ < uploads_.size())
        uploads_[next_].texture->step(byteBudget);
    while (next_ < uploads_.size() && uploads_[next_].texture->done())
        ++next_;
    return next_ == uploads_.size();
}

std::vector<std::shared_ptr<Ky::Texture>> PictureUploads::enter() {
    std::vector<std::shared_ptr<Ky::Texture>> entered;
    for (Upload& upload : uploads_) {
        std::shared_ptr<Ky::Texture> texture =
            TextureCache::instance().insert(upload.key, upload.texture->take());
        if (texture)
            entered.push_back(std::move(texture));
    }
    return entered;
}

} // namespace KyWatch
