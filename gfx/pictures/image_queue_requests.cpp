// The image queue's requests: texture-cache hits, shared tickets, prepared pixel-unpack buffers
// and queued jobs. Main thread only.

#include "gfx/pictures/image_queue.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/pictures/decoded_pictures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Ky {

namespace {

// Turns requests for textures and pictures into tickets, doing as little as it can. A cached
// texture request first looks for a live texture in the texture cache, then for an equal slot to
// share, then whether the file's texture is being made elsewhere; only after these does it become
// a job. An image request can share a slot but does not look in the cache. Jobs and slots share
// one parameter record, and queueing comes last, because it moves the jobs away to the workers.
// awaitTexturesMadeOf later settles the slots that were left waiting without a job.
constexpr std::int16_t maxRefs = std::numeric_limits<std::int16_t>::max();

// Made for every request, from the block pools.
std::shared_ptr<JobParams> makeParams(Kyen::PooledString name, std::uint32_t flags,
                                      std::uint32_t target, const TextureParams& params,
                                      std::uint32_t internalFormat, std::int64_t modifiedTime,
                                      std::shared_ptr<Kyen::FileSystem> fileSystem) {
    auto made = std::allocate_shared<JobParams>(Kyen::PoolAllocator<JobParams>());
    made->name = std::move(name);
    made->flags = flags;
    made->target = target;
    made->params = params;
    made->internalFormat = internalFormat;
    made->modifiedTime = modifiedTime;
    made->fileSystem = std::move(fileSystem);
    return made;
}

// The modified time is part of the key, so a file saved again no longer matches the texture made
// from its earlier contents. The flags are not part of it.
TextureCacheKey cacheKeyOf(const JobParams& params) {
    return {params.name, params.modifiedTime, params.internalFormat, params.target, params.params};
}

} // namespace

// Scans from the lowest ticket and leaves the reference to the caller, who must add it. Failed
// slots are passed over, so asking again after a failure starts a new decoding.
int ImageQueue::findEqualTextureSlot(const JobParams& wanted) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        // refs is a 16-bit count: a slot already at 32767 is not offered, as one more reference
        // would overflow it. The request then goes on to another equal slot or a new one.
        if ((slot.status != Pending && slot.status != Done && slot.status != Awaiting) ||
            !slot.params || slot.refs >= maxRefs)
            continue;
        const JobParams& have = *slot.params;
        if (have.target == wanted.target && have.internalFormat == wanted.internalFormat &&
            (have.flags & useCacheFlag) == (wanted.flags & useCacheFlag) &&
            have.modifiedTime == wanted.modifiedTime && have.name == wanted.name &&
            have.params == wanted.params)
            return int(i);
    }
    return -1;
}

// Gives one key per matching slot, however many requests share it. A slot that already holds its
// texture is left out, since nothing remains to be made for it.
std::vector<TextureCacheKey> ImageQueue::textureRequestsOf(const char* name,
                                                           std::uint32_t target) const {
    std::vector<TextureCacheKey> keys;
    for (const Slot& slot : slots_) {
        if ((slot.status == Pending || slot.status == Done || slot.status == Awaiting) &&
            !slot.texture && slot.params && (slot.params->flags & useCacheFlag) != 0 &&
            slot.params->target == target && slot.params->name == name)
            keys.push_back(cacheKeyOf(*slot.params));
    }
    return keys;
}

int ImageQueue::cachedTextureSlot(const std::shared_ptr<Texture>& texture,
                                  std::shared_ptr<JobParams> params) {
    const int ticket = allocateSlots(1);
    if (ticket < 0)
        return -1;
    Slot& slot = slots_[std::size_t(ticket)];
    // allocateSlots leaves the slot pending, but no job will ever report for it. Left so, waitFor
    // would wait for a result that never comes.
    slot.status = Done;
    slot.texture = texture;
    slot.params = std::move(params);
    return ticket;
}

std::shared_ptr<Image> ImageQueue::prepareImage(const char* name, Kyen::FileSystem& fileSystem,
                                                const ImageInfo& callerInfo) {
    // A valid header from the caller saves reading the file on the main thread. If its size proves
    // wrong, only the prepared buffer is lost: decode falls back to ordinary memory.
    const ImageInfo info =
        callerInfo.isValid() ? callerInfo : Image::readInfo(name, fileSystem, true);
    if (!info.isValid())
        return nullptr;
    auto image = std::allocate_shared<Image>(Kyen::PoolAllocator<Image>(), true);
    image->setKeepMapped(true);
    if (image->allocate(info) == nullptr)
        return nullptr;
    // Locked only once allocate has set the size, so that the worker's load can fill this storage
    // but not replace it by one of another size.
    image->setStorageLocked(true);
    return image;
}

bool ImageQueue::prepareTextureJob(Job& job, std::shared_ptr<JobParams> params,
                                   const ImageInfo& info) {
    // Both stay valid after the move below: it hands over the shared pointer, while the record
    // itself stays where it is, now kept alive by the job.
    const char* name = params->name.c_str();
    Kyen::FileSystem& fileSystem = *params->fileSystem;
    job.params = std::move(params);
    // A picture decoded ahead is taken into memory (no buffer to decode into).
    const std::shared_ptr<DecodedPictures> offered = picturesOfferedThrough(fileSystem);
    if (hasPixelBufferObjects() && !(offered && offered->holdsPicture(name))) {
        job.image = prepareImage(name, fileSystem, info);
        if (!job.image)
            return false;
    }
    // With no image prepared, job.image stays empty and decode loads the file into ordinary
    // memory.
    return true;
}

// The new names are set first, so each waiting slot is judged by the new list. If a and b were
// awaited and only b is named now, the slot of a ends up done, pending or failed, while that of b
// goes on waiting. Tickets do not change, so callers keep theirs.
void ImageQueue::awaitTexturesMadeOf(std::vector<std::string> names, bool decodeTheRest) {
    TextureCache& cache = TextureCache::instance();
    cache.setAwaited(std::move(names));
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.status != Awaiting || cache.awaits(slot.params->name.c_str(), GL_TEXTURE_2D))
            continue;
        // The file as it is now: saved again while the request waited, the textures made are of
        // that save (the reload's decoding started again with it), as a decoding of it would be.
        const std::int64_t modifiedTime =
            slot.params->fileSystem->modifiedTime(slot.params->name.c_str());
        if (modifiedTime != slot.params->modifiedTime) {
            // The record is copied rather than changed, in keeping with the rule for JobParams.
            // From here on the slot also matches equal requests made at the new time.
            auto renewed =
                std::allocate_shared<JobParams>(Kyen::PoolAllocator<JobParams>(), *slot.params);
            renewed->modifiedTime = modifiedTime;
            slot.params = std::move(renewed);
        }
        std::shared_ptr<Texture> made = cache.find(cacheKeyOf(*slot.params));
        if (made && made->id() != 0) {
            slot.status = Done;
            slot.texture = std::move(made);
            continue;
        }
        Kyen::PooledVector<Job> jobs(1);
        // The order matters: without decodeTheRest or workers, no buffer is prepared for nothing.
        // A slot made pending with no worker running would block its take for good, so it fails
        // instead and keeps its references until they are taken.
        if (!decodeTheRest || workers_.empty() || !prepareTextureJob(jobs[0], slot.params, {})) {
            slot.status = Failed;
            continue;
        }
        slot.status = Pending;
        jobs[0].ticket = std::uint16_t(i);
        queueJobs(jobs);
    }
}

int ImageQueue::requestTexture(std::uint32_t target, const char* name, const TextureParams& params,
                               std::uint32_t internalFormat, bool useCache, ImageInfo info) {
    if (workers_.empty() || name == nullptr)
        return -1;
    // Only free slots at the end are removed, so live tickets keep their indexes. allocateSlots
    // counts on this when it appends.
    trimSlots();
    const std::uint32_t flags = flipFlag | bgrFlag | (useCache ? useCacheFlag : 0);
    std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    const std::int64_t modifiedTime = useCache ? fileSystem->modifiedTime(name) : 0;
    std::shared_ptr<JobParams> jobParams =
        makeParams(name, flags, target, params, internalFormat, modifiedTime, fileSystem);
    if (useCache) {
        std::shared_ptr<Texture> cached = TextureCache::instance().find(cacheKeyOf(*jobParams));
        if (cached && cached->id() != 0) {
            // The cache key has been used by now. With a zero time, this slot no longer equals
            // later requests that carry the file's real time.
            jobParams->modifiedTime = 0;
            return cachedTextureSlot(cached, std::move(jobParams));
        }
        const int equal = findEqualTextureSlot(*jobParams);
        if (equal >= 0) {
            ++slots_[std::size_t(equal)].refs;
            return equal;
        }
        // Asked after the search for an equal slot, so a second request for an awaited file shares
        // the first one's waiting slot.
        if (TextureCache::instance().awaits(name, target)) {
            const int ticket = allocateSlots(1);
            if (ticket >= 0) {
                slots_[std::size_t(ticket)].status = Awaiting;
                slots_[std::size_t(ticket)].params = std::move(jobParams);
            }
            return ticket;
        }
    }
    Kyen::PooledVector<Job> jobs(1);
    // Prepared before a slot is taken, so a refusal leaves no slot to give back. jobParams is
    // copied here because the slot needs it too.
    if (!prepareTextureJob(jobs[0], jobParams, info))
        return -1;
    const int ticket = allocateSlots(1);
    if (ticket < 0)
        return -1;
    slots_[std::size_t(ticket)].params = std::move(jobParams);
    // Tickets stay below maxSlots, so the highest is 32766 (0x7FFE). Bit 0x8000 is never set, and
    // a worker cannot mistake the job for a quit job.
    jobs[0].ticket = std::uint16_t(ticket);
    queueJobs(jobs);
    return ticket;
}

int ImageQueue::requestTexture1d(const char* name, const TextureParams& params,
                                 std::uint32_t internalFormat, bool useCache, ImageInfo info) {
    return requestTexture(GL_TEXTURE_1D, name, params, internalFormat, useCache, info);
}

int ImageQueue::requestTexture2d(const char* name, const TextureParams& params,
                                 std::uint32_t internalFormat, bool useCache, ImageInfo info) {
    return requestTexture(GL_TEXTURE_2D, name, params, internalFormat, useCache, info);
}

int ImageQueue::requestTextureCube(const char* const names[6], const TextureParams& params,
                                   std::uint32_t internalFormat, bool useCache, ImageInfo info) {
    if (workers_.empty() || names == nullptr ||
        std::any_of(names, names + 6, [](const char* n) { return n == nullptr; }))
        return -1;
    trimSlots();
    std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    std::int64_t modifiedTime = 0;
    if (useCache) {
        // The newest of the six times stands for the whole cube, so saving the newest version of
        // any one face changes the key: times of 100, 100, 130, 100, 100 and 100 give 130.
        for (int face = 0; face < 6; ++face)
            modifiedTime = std::max(modifiedTime, fileSystem->modifiedTime(names[face]));
    }
    const std::uint32_t cacheBit = useCache ? useCacheFlag : 0;
    std::shared_ptr<JobParams> cubeParams =
        makeParams(TextureCache::cubeName(names), flipFlag | bgrFlag | cacheBit,
                   GL_TEXTURE_CUBE_MAP, params, internalFormat, modifiedTime, fileSystem);
    if (useCache) {
        std::shared_ptr<Texture> cached = TextureCache::instance().find(cacheKeyOf(*cubeParams));
        if (cached && cached->id() != 0)
            return cachedTextureSlot(cached, std::move(cubeParams));
        const int equal = findEqualTextureSlot(*cubeParams);
        if (equal >= 0) {
            ++slots_[std::size_t(equal)].refs;
            return equal;
        }
    }
    Kyen::PooledVector<Job> jobs(6);
    const bool prepare = hasPixelBufferObjects();
    for (int face = 0; face < 6; ++face) {
        // The face targets are consecutive in GL, in the order of names: face 3 gives the -Y
        // target.
        jobs[std::size_t(face)].params =
            makeParams(names[face], mirrorFlag | bgrFlag | cacheBit,
                       GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::uint32_t(face), params, internalFormat,
                       modifiedTime, fileSystem);
        if (prepare) {
            jobs[std::size_t(face)].image = prepareImage(names[face], *fileSystem, info);
            // One refused face refuses the whole cube. No slot is taken yet, and the images
            // prepared so far go with jobs, on this thread.
            if (!jobs[std::size_t(face)].image)
                return -1;
        }
    }
    // Six faces and then the cube itself, in one run: with base 10 the faces have tickets 10 to 15
    // and the caller gets 16. Sharing the cube later raises the count of slot 16 alone.
    const int base = allocateSlots(7);
    if (base < 0)
        return -1;
    for (int face = 0; face < 6; ++face) {
        slots_[std::size_t(base + face)].params = jobs[std::size_t(face)].params;
        jobs[std::size_t(face)].ticket = std::uint16_t(base + face);
    }
    Slot& cube = slots_[std::size_t(base + 6)];
    // The cube has no job of its own, so it must not stay pending; the six results are filed in
    // the face slots.
    cube.status = Done;
    cube.params = std::move(cubeParams);
    queueJobs(jobs);
    return base + 6;
}

int ImageQueue::requestImage(const char* name, bool mirror, bool flip, bool pixels, bool share) {
    if (workers_.empty() || name == nullptr)
        return -1;
    trimSlots();
    const std::uint32_t orientation = (mirror ? mirrorFlag : 0) | (flip ? flipFlag : 0);
    if (share) {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            // Target 0 keeps texture slots out, even for the same file. Orientation must agree, as
            // it changes the decoded pixels; the file's modified time plays no part here.
            if ((slot.status == Pending || slot.status == Done) && slot.params &&
                slot.params->target == 0 &&
                (slot.params->flags & (mirrorFlag | flipFlag)) == orientation &&
                slot.params->name == name && slot.refs < maxRefs) {
                ++slot.refs;
                return int(i);
            }
        }
    }
    // Nothing after this can refuse the request, so the slot may be taken first. No image is
    // prepared: the worker decodes into ordinary memory.
    const int ticket = allocateSlots(1);
    if (ticket < 0)
        return -1;
    Kyen::PooledVector<Job> jobs(1);
    jobs[0].ticket = std::uint16_t(ticket);
    jobs[0].params = makeParams(name, orientation | (pixels ? pixelsFlag : 0) | useCacheFlag, 0,
                                TextureParams::defaults, 0, 0, Kyen::globalFileSystem());
    // Filed before queueJobs, which moves the job and its parameters out of jobs. It also lets
    // equal requests find this slot while it is still pending.
    slots_[std::size_t(ticket)].params = jobs[0].params;
    queueJobs(jobs);
    return ticket;
}

} // namespace Ky
