#include "gfx/objects/stepped_texture.h"

#include "gfx/binding/gl_api.h"
#include "gfx/objects/storage_count.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/objects/texture_upload.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <utility>

namespace Ky {

namespace {

// The default of GL_TEXTURE_MAX_LEVEL, which the finished texture gets back.
constexpr std::int32_t defaultMaxLevel = 1000;

// What a byte of a generated mipmap level costs, in bytes uploaded.
constexpr std::size_t generationCost = 4;

// The rows of rowBytes each that a step with byteBudget writes: as many as the budget holds, at
// least one, at most the rows left.
std::int32_t bandRows(std::size_t byteBudget, std::size_t rowBytes, std::int32_t rowsLeft) {
    return std::int32_t(std::clamp<std::size_t>(byteBudget / rowBytes, 1, std::size_t(rowsLeft)));
}

} // namespace

SteppedTexture2d::SteppedTexture2d(const Image& image, const TextureParams& params,
                                   std::uint32_t internalFormat,
                                   const ImportedStorage* importedStorage)
    : image_(image), params_(params), requestedFormat_(internalFormat),
      importedStorage_(importedStorage) {}

SteppedTexture2d::~SteppedTexture2d() {
    bands_.reset();
    // The warmer reads the storage's pages, which the texture's deletion unmaps.
    warmer_.reset();
    deleteTexture(desc_);
}

std::int32_t SteppedTexture2d::levelWidth(int level) const {
    return std::max(desc_.width >> level, 1);
}

std::int32_t SteppedTexture2d::levelHeight(int level) const {
    return std::max(desc_.height >> level, 1);
}

std::size_t SteppedTexture2d::levelBytes(int level) const {
    return std::size_t(levelWidth(level)) * std::size_t(levelHeight(level)) * image_.channels();
}

std::size_t SteppedTexture2d::step(std::size_t byteBudget) {
    const TransferFormat transfer = transferFormat(image_);
    // The pixels come from the image's memory, never from a bound unpack buffer.
    BufferBindingGuard noUnpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    switch (phase_) {
    case Phase::Allocate: {
        phase_ = Phase::Done;
        if (!image_.isValid() || image_.buffer())
            return 0;
        const std::uint32_t requested =
            requestedFormat_ != 0 ? requestedFormat_ : defaultInternalFormat(image_);
        const std::uint32_t internalFormat =
            TextureCalls::workingInternalFormat(requested, params_);
        GLuint id = 0;
        glGenTextures(1, &id);
        if (id == 0)
            return 0;
        desc_ = {GL_TEXTURE_2D,
                 id,
                 internalFormat,
                 std::int32_t(image_.width()),
                 std::int32_t(image_.height()),
                 1};
        mipmaps_ =
            TextureCalls::isMipmapFilter(params_.minFilter) && TextureCalls::hasMipmapGeneration();
        levels_ = mipmaps_ ? TextureCalls::mipLevelCount(std::max(desc_.width, desc_.height)) : 1;
        compressed_ = isCompressedFormat(internalFormat);
        if (importedStorage_ != nullptr) {
            ImportedStorage::Storage storage =
                importedStorage_->storage2d(id, levels_, internalFormat, desc_.width, desc_.height);
            desc_.memoryObject = storage.memoryObject;
            warmer_ = std::move(storage.warmer);
        }
        if (desc_.memoryObject != 0) {
            countStorageAllocation();
        } else {
            TextureCalls::Calls calls(GL_TEXTURE_2D, id);
            // Told the levels first, Mesa allocates them all with level 0, instead of again
            // (copying level 0) when level 1 comes: a third of this step on a large picture.
            if (levels_ > 1)
                calls.parameteri(GL_TEXTURE_MAX_LEVEL, levels_ - 1);
            for (int level = 0; level < levels_; ++level) {
                calls.image2d(GL_TEXTURE_2D, level, internalFormat, levelWidth(level),
                              levelHeight(level), transfer.format, transfer.type, nullptr);
            }
        }
        if (levels_ > 1)
            bands_.emplace(id, internalFormat, desc_.width, desc_.height);
        phase_ = Phase::Rows;
        return 0;
    }
    case Phase::Rows: {
        if (warmer_ != nullptr) {
            if (!warmer_->done())
                return 0;
            warmer_.reset();
        }
        const std::size_t rowBytes = std::size_t(desc_.width) * image_.channels();
        std::int32_t rows = bandRows(byteBudget, rowBytes, desc_.height - nextRow_);
        // A compressed texture takes sub-images in whole blocks of 4 rows, but for the last.
        if (compressed_)
            rows = std::min((rows + 3) / 4 * 4, desc_.height - nextRow_);
        const bool last = nextRow_ + rows == desc_.height;
        const bool generateAlone = mipmaps_ && levels_ > 1;
        if (last && generateAlone && !TextureCalls::hasMipmapGenerationCall()) {
            // No call that generates the levels: the last band's upload generates them all.
            TextureCalls::Calls(GL_TEXTURE_2D, desc_.id).parameteri(GL_GENERATE_MIPMAP, GL_TRUE);
        }
        texSubImage2d(desc_.id, 0, nextRow_, desc_.width, rows, transfer.format, transfer.type,
                      image_.pixels().data() + std::size_t(nextRow_) * rowBytes);
        nextRow_ += rows;
        if (last) {
            nextRow_ = 0;
            if (generateAlone && TextureCalls::hasMipmapGenerationCall())
                phase_ = Phase::Levels;
            else
                finish();
        }
        return std::size_t(rows) * rowBytes;
    }
    case Phase::Levels: {
        // A generated byte costs about four uploaded ones: it is filtered from four texels of the
        // level below, each decoded from sRGB, and encoded again (on llvmpipe, 3 ms a megabyte
        // against 1.3 for an upload).
        byteBudget = std::max<std::size_t>(byteBudget / generationCost, 1);
        int top = baseLevel_ + 1;
        // A level that takes a step of its own (the budget holds no more) is blitted in bands,
        // which on llvmpipe costs a third of its generation; the smaller ones are generated
        // together.
        const bool alone = top + 1 == levels_ || levelBytes(top) + levelBytes(top + 1) > byteBudget;
        if (alone && !compressed_ && bands_->prepare(top)) {
            // The next rows of the level.
            const std::size_t rowBytes = std::size_t(levelWidth(top)) * image_.channels();
            const std::int32_t rows = bandRows(byteBudget, rowBytes, levelHeight(top) - nextRow_);
            bands_->generateRows(nextRow_, rows);
            nextRow_ += rows;
            if (nextRow_ == levelHeight(top)) {
                nextRow_ = 0;
                baseLevel_ = top;
                if (baseLevel_ + 1 >= levels_)
                    finish();
            }
            return std::size_t(rows) * rowBytes;
        }
        // The levels from baseLevel_ + 1 up to as many as the budget holds, each generated from
        // the one below it, as a generation of them all does.
        // Compressed levels all in one call, each made from the one below before it is
        // compressed, as one generation of them all makes them; generated apart, a level would be
        // made from the level below compressed already.
        std::size_t bytes = levelBytes(top);
        while (top + 1 < levels_ && (compressed_ || bytes + levelBytes(top + 1) <= byteBudget))
            bytes += levelBytes(++top);
        {
            TextureCalls::Calls calls(GL_TEXTURE_2D, desc_.id);
            calls.parameteri(GL_TEXTURE_BASE_LEVEL, baseLevel_);
            calls.parameteri(GL_TEXTURE_MAX_LEVEL, top);
            calls.generateMipmap();
        }
        baseLevel_ = top;
        nextRow_ = 0; // a level begun in bands (before the scissor stack filled) is made whole
        if (baseLevel_ + 1 >= levels_)
            finish();
        return bytes;
    }
    case Phase::Done:
        break;
    }
    return 0;
}

// The state fromImage2d leaves: every level in use, the levels made again by a later upload when
// the filter uses them, and the sampling parameters.
void SteppedTexture2d::finish() {
    bands_.reset();
    TextureCalls::Calls calls(GL_TEXTURE_2D, desc_.id);
    std::uint32_t minFilter = params_.minFilter;
    if (mipmaps_) {
        calls.parameteri(GL_TEXTURE_BASE_LEVEL, 0);
        calls.parameteri(GL_TEXTURE_MAX_LEVEL, defaultMaxLevel);
        calls.parameteri(GL_GENERATE_MIPMAP, GL_TRUE);
    } else {
        minFilter = TextureCalls::baseFilter(minFilter);
    }
    calls.setSampling(minFilter, params_.magFilter, params_.wrapS, params_.wrapT, params_.wrapR,
                      params_.priority, params_.maxAnisotropy, true);
    phase_ = Phase::Done;
}

bool primeSteppedTextures(std::uint32_t internalFormat, const TextureParams& params,
                          const ImportedStorage* importedStorage) {
    if (!TextureCalls::isMipmapFilter(params.minFilter) || params.compress)
        return false;
    // The channels of a picture that takes the format: an uncompressed 8-bit one only.
    const std::uint32_t base = unsizedFormat(linearFormat(internalFormat));
    unsigned channels = 1;
    while (channels <= 4 && formatForChannels(channels) != base)
        ++channels;
    if (channels > 4)
        return false; // compressed, floating-point or unknown
    // Sides of 8 and 7: a power of two and not, each with levels above it larger than a pixel
    // (sides of 4 and 3 left a 16000 x 16000 picture's first band its 50 ms).
    for (const std::uint32_t width : {8u, 7u}) {
        for (const std::uint32_t height : {8u, 7u}) {
            Image image;
            std::uint8_t* pixels = image.allocate(channels, width, height);
            if (pixels == nullptr)
                return false;
            std::fill(pixels, pixels + image.byteSize(), std::uint8_t(0x80));
            image.setBgr(channels >= 3);
            SteppedTexture2d texture(image, params, internalFormat, importedStorage);
            // A budget of a byte: every level is made in bands, as a large one is.
            while (!texture.done())
                texture.step(1);
        }
    }
    return true;
}

TextureDesc SteppedTexture2d::take() {
    if (!done())
        return {};
    const TextureDesc taken = desc_;
    desc_ = {};
    return taken;
}

} // namespace Ky
