#pragma once
// The textures of a reload's decoded pictures, made between frames before the reload reads the
// production: for each picture that a version played loaded as a 2D texture through the texture
// cache, or has asked the image queue for as one and not taken yet (once for each format and
// sampling parameters it loads the file with), a texture is made from the decoded pixels in steps
// (Ky::SteppedTexture2d) of a bounded size, so that the frames go on meanwhile and neither the
// reload nor a scene of the new version that loads the picture later uploads anything large. Once
// all are made, enter() records them in the texture cache under the file's name and the modified
// time it was decoded at: the new version's loads of that file with the same format and parameters
// take them from the cache instead of uploading the picture. A texture of the file as saved that
// the playing version made itself meanwhile (a small picture, which it loads as always) is the one
// held and entered in place of that one, so that a picture has one texture. A load with other parameters, or of a
// file saved again since, loads as always (the decoded picture is still offered to it). Main
// thread only, with the context current.

#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture_cache.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Ky {
class DecodedPictures;
}

namespace KyWatch {

class PictureUploads {
public:
    // The uploads of the pictures of pictures that the texture cache holds textures of; pictures
    // stays alive (their pixels are read) until this goes.
    explicit PictureUploads(std::shared_ptr<const Ky::DecodedPictures> pictures);

    PictureUploads(const PictureUploads&) = delete;
    PictureUploads& operator=(const PictureUploads&) = delete;

    // Does the next step of the uploads, writing about byteBudget bytes of pixels (see
    // Ky::SteppedTexture2d::step); true once all are done (at once when there is none).
    bool step(std::size_t byteBudget);
    // A texture made, and the file it was made from.
    struct Entered {
        std::string name;
        std::shared_ptr<Ky::Texture> texture;
    };
    // Records the textures made in the texture cache and returns them: the entries live while
    // the caller holds them (through the reload, and after it for loads to come) and while the
    // new version does.
    std::vector<Entered> enter();

private:
    struct Upload {
        TextureCacheKey key;
        std::unique_ptr<Ky::SteppedTexture2d> texture; // null for one made already
        std::shared_ptr<Ky::Texture> made;             // the one made already, held until enter
    };

    std::shared_ptr<const Ky::DecodedPictures> pictures_;
    std::vector<Upload> uploads_;
    std::size_t next_ = 0; // the upload under way
};

} // namespace KyWatch
