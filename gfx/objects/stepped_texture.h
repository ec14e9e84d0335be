#pragma once
// A 2D texture made from a decoded image over many calls, each doing a bounded part of the work,
// so that frames are drawn between them: a large picture's upload (its conversion into the
// texture's format and its mipmap levels) then holds no frame for long. The first step allocates
// the storage (every level when the filter uses mipmaps), imported when a source of imported
// storage is given and takes the format (its pages are then touched only by the uploads that
// follow), else from GL; the next ones upload level 0 in bands of rows, the last ones generate the
// mipmap levels, each from the level below: a level that fills a step in bands of rows
// (Ky::MipmapBands) where the context and the format allow, else whole, the smaller ones a few at
// a time; the last step sets the sampling parameters. The texture made equals
// TextureDesc::fromImage2d of the same image, parameters and format, level by level. Main thread
// only; the image stays unchanged and alive until the texture is done.

#include "gfx/objects/imported_storage.h"
#include "gfx/objects/mipmap_bands.h"
#include "gfx/objects/texture.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Ky {

class SteppedTexture2d {
public:
    // For image (in memory, not a buffer object), with params and internalFormat as fromImage2d
    // takes them, and the storage from importedStorage when not null (it outlives the allocation
    // step). Makes nothing yet.
    SteppedTexture2d(const Image& image, const TextureParams& params, std::uint32_t internalFormat,
                     const ImportedStorage* importedStorage = nullptr);
    // Deletes a texture not taken.
    ~SteppedTexture2d();
    SteppedTexture2d(const SteppedTexture2d&) = delete;
    SteppedTexture2d& operator=(const SteppedTexture2d&) = delete;

    // Does the next part of the work and returns the bytes of pixels it wrote (uploaded or
    // generated): at most byteBudget, or one row when that alone is more (four of a compressed
    // texture; a whole mipmap level where it cannot be made in bands, and all of them in one step
    // for a compressed texture); 0 for the allocation, and once done.
    std::size_t step(std::size_t byteBudget);
    bool done() const { return phase_ == Phase::Done; }
    // The texture once done (its ownership goes to the caller); all zero before, or when the image
    // has no pixels or the texture could not be made.
    TextureDesc take();

private:
    enum class Phase { Allocate, Rows, Levels, Done };

    std::int32_t levelWidth(int level) const;
    std::int32_t levelHeight(int level) const;
    std::size_t levelBytes(int level) const;
    void finish();

    const Image& image_;
    const TextureParams params_;
    const std::uint32_t requestedFormat_;
    const ImportedStorage* const importedStorage_;
    TextureDesc desc_;
    Phase phase_ = Phase::Allocate;
    bool mipmaps_ = false;
    int levels_ = 1;
    bool compressed_ = false;
    std::int32_t nextRow_ = 0; // of level 0 while uploading, then of the level being generated
    int baseLevel_ = 0;        // the level the next mipmap levels are generated from
    std::optional<MipmapBands> bands_;
};

} // namespace Ky
