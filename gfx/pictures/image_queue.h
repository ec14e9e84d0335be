#pragma once
// Ky::ImageQueue: decodes image files on worker threads while the main thread goes on. A request
// returns a ticket at once; a take of that ticket, later on the main thread, waits for the decoded
// pixels when it must and turns them into a texture, an image or floating-point pixels.
//
// When pixel buffer objects are usable, a texture request creates and maps a pixel-unpack buffer
// of the right size on the main thread, and the worker decodes straight into the mapped memory;
// the take unmaps it and makes the texture from the bound buffer. Workers never call GL: a
// prepared image is locked to its size, and a file that decodes to another size is decoded into
// ordinary memory instead (its prepared buffer goes back to the main thread unused).
//
// Tickets are indexes of request slots, shared by equal requests and freed by the last take; each
// ticket a request returns must be taken exactly once. Requests are refused (-1) while the queue
// has no workers, so a take never waits for a job that no worker will run. Every operation but
// the workers' own runs on the main thread.

#include "base/block_pool.h"
#include "base/vector_types.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/pictures/image.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kyen {
class FileSystem;
}

namespace Ky {

// What one job decodes, shared by the job, its slot and its result; never changed once queued.
struct JobParams {
    Kyen::PooledString name; // file name; the six face names joined for a cube map
    std::uint32_t flags = 0;
    std::uint32_t target = 0; // GL_TEXTURE_1D/2D/CUBE_MAP, a cube face target, or 0 for an image
    TextureParams params = TextureParams::defaults;
    std::uint32_t internalFormat = 0;
    std::int64_t modifiedTime = 0; // with the texture cache; 0 otherwise
    // The file system the request was made with: it stays alive until the job is done, whatever
    // becomes of the process-wide one meanwhile.
    std::shared_ptr<Kyen::FileSystem> fileSystem;
};

class ImageQueue {
public:
    // Bits of JobParams::flags.
    static constexpr std::uint32_t mirrorFlag = 0x01;
    static constexpr std::uint32_t flipFlag = 0x02;
    static constexpr std::uint32_t pixelsFlag = 0x04;
    static constexpr std::uint32_t bgrFlag = 0x08;
    static constexpr std::uint32_t useCacheFlag = 0x10;

    // At most this many slots exist at once; a request beyond is refused.
    static constexpr int maxSlots = 32767;

    // Pixels as four floats each (R, G, B, A in 0-1), in the image's storage order.
    struct PixelBuffer {
        std::vector<Kyen::Rgba> pixels;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    // The process-wide queue, made on first use.
    static ImageQueue& instance();

    ImageQueue();
    // Stops the workers, then drops what is left (clear).
    ~ImageQueue();
    ImageQueue(const ImageQueue&) = delete;
    ImageQueue& operator=(const ImageQueue&) = delete;

    // Starts hardware_concurrency() + 1 workers (or the count given), unless workers run already,
    // and reserves at least 16 slots.
    void start();
    void start(unsigned workerCount);
    // Ends the workers after every job already queued has been decoded and its result queued.
    // Tickets issued before stay valid and can still be taken. A second stop does nothing.
    void stop();
    // Stops the workers, then drops every slot and queued result, releasing their textures and
    // buffer objects; all tickets become void. Run while the GL context still exists.
    void clear();

    bool isRunning() const { return !workers_.empty(); }
    std::size_t workerCount() const { return workers_.size(); }
    // Slots in the table, free or not.
    std::size_t slotCount() const { return slots_.size(); }

    // A 1D or 2D texture from a file (decoded with flip and bgr). With useCache, a texture still
    // alive in the texture cache is handed out without decoding, equal requests share one ticket,
    // and a take hands out the texture that the cache records under the request's key by then
    // (made meanwhile elsewhere) rather than make a second one. info is what the caller knows of
    // the file's header (all zero when nothing). -1 when refused: no workers, the slot table is
    // full, or (with pixel buffer objects) the header cannot be read or its size is refused.
    int requestTexture(std::uint32_t target, const char* name, const TextureParams& params,
                       std::uint32_t internalFormat, bool useCache, ImageInfo info = {});
    int requestTexture1d(const char* name, const TextureParams& params,
                         std::uint32_t internalFormat, bool useCache, ImageInfo info = {});
    int requestTexture2d(const char* name, const TextureParams& params,
                         std::uint32_t internalFormat, bool useCache, ImageInfo info = {});
    // A cube map from six files (+X, -X, +Y, -Y, +Z, -Z; decoded with mirror and bgr); info is used
    // for every face. The faces are decoded in parallel.
    int requestTextureCube(const char* const names[6], const TextureParams& params,
                           std::uint32_t internalFormat, bool useCache, ImageInfo info = {});
    // Decoding into memory only, for takeImage or takePixels (pixels: make floating-point pixels
    // on the worker). With share, an equal image request still waiting to be taken shares its
    // ticket.
    int requestImage(const char* name, bool mirror, bool flip, bool pixels, bool share);

    // The texture cache's keys of the requests of a texture of name for target not yet taken, each
    // as its take will record it (requests made with useCache only; the modified time is the one
    // the file had when asked for).
    std::vector<TextureCacheKey> textureRequestsOf(const char* name, std::uint32_t target) const;

    // The files whose 2D textures are being made elsewhere, from pictures decoded ahead (a
    // reload's, beside the play), in place of those named before; the texture cache is told too
    // (TextureCache::setAwaited). A 2D texture request made with the cache for one of them decodes
    // nothing while it is named: its slot waits for the texture cache instead (see
    // textureRequestsOf), so that a picture is never decoded twice at once; named again (the file
    // saved again meanwhile), it goes on waiting. Once its name is dropped, such a slot takes the
    // texture that the cache then records under its key at the file's modified time then (a save
    // while it waited included), or else has its file decoded as any request would (with decodeTheRest; without, it fails: at the end
    // of the play, where its take comes next and would wait for the decoding). A take of a slot
    // still waiting gives no texture, at once: the version that asked is the one that the textures
    // made replace, and waiting would hold its frame for all that work.
    void awaitTexturesMadeOf(std::vector<std::string> names, bool decodeTheRest = true);

    // Each take gives back one reference of the ticket and returns an empty pointer on failure or
    // for a ticket that names no live slot (at once, without waiting).
    std::shared_ptr<Texture> takeTexture(int ticket);
    // The decoded image as the worker left it: a prepared image is still mapped and keeps
    // keepMapped set.
    std::shared_ptr<Image> takeImage(int ticket);
    std::shared_ptr<PixelBuffer> takePixels(int ticket);

private:
    // Awaiting: a texture request that waits for the texture cache, with no job queued.
    enum Status : std::int32_t { Free = 0, Pending = 1, Failed = 2, Done = 3, Awaiting = 4 };

    struct Job {
        std::uint16_t ticket = 0; // bit 0x8000: a quit job
        std::shared_ptr<JobParams> params;
        std::shared_ptr<Image> image; // prepared on the main thread, or empty
    };

    // A slot of the table, and the record a worker returns for it.
    struct Slot {
        std::int16_t ticket = 0;
        std::int16_t refs = 0;
        std::int32_t status = Free;
        std::shared_ptr<Image> image;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<PixelBuffer> pixelBuffer;
        std::shared_ptr<JobParams> params;
        // A prepared image that went unused; it is destroyed on the main thread with the slot.
        std::shared_ptr<Image> unusedImage;

        // Gives back one reference; true when that was the last, which frees the slot.
        bool release();
        // Takes a worker's result, keeping this slot's references.
        void assign(Slot&& result);
    };

    class Worker {
    public:
        static void run(ImageQueue& queue);
    };

    static constexpr std::uint16_t quitTicket = 0xFFFF;

    void trimSlots();
    // Gives back one reference of the slot, counting it free when it becomes so.
    void release(Slot& slot);
    // The first of count consecutive free slots (appended when there is no such run), marked
    // pending with refs 1; -1 when the table would exceed maxSlots.
    int allocateSlots(int count);
    // The first pending or done slot that an equal texture request can share; -1 when none.
    int findEqualTextureSlot(const JobParams& wanted) const;
    // A slot that starts done with a texture found in the texture cache.
    int cachedTextureSlot(const std::shared_ptr<Texture>& texture,
                          std::shared_ptr<JobParams> params);
    // A mapped pixel-unpack buffer locked to the header's size, or null when refused.
    std::shared_ptr<Image> prepareImage(const char* name, Kyen::FileSystem& fileSystem,
                                        const ImageInfo& callerInfo);
    // The job of a 1D or 2D texture request, its image prepared where pixel buffer objects are
    // usable (unless a picture decoded ahead is offered for it); false when that is refused.
    bool prepareTextureJob(Job& job, std::shared_ptr<JobParams> params, const ImageInfo& info);
    void queueJobs(Kyen::PooledVector<Job>& jobs);
    Slot popResult();
    // The live slot of ticket, once its result is filed; null for a ticket of no live slot.
    Slot* waitFor(int ticket);
    std::shared_ptr<Texture> makeTexture(Slot& slot, int ticket);

    static void decode(Job& job, Slot& result);

    std::vector<std::thread> workers_;

    std::mutex jobMutex_;
    std::condition_variable jobReady_;
    std::deque<Job, Kyen::PoolAllocator<Job>> jobs_;

    std::mutex resultMutex_;
    std::condition_variable resultReady_;
    std::deque<Slot, Kyen::PoolAllocator<Slot>> results_;

    std::vector<Slot> slots_;   // main thread only
    std::size_t freeSlots_ = 0; // free slots in the table
};

// Floating-point pixels of an image held in memory (each byte times 1/255; grey becomes
// (g, g, g, 1), grey-alpha (g, g, g, a), RGB (r, g, b, 1)); empty for an image in a buffer
// object or without pixels.
std::shared_ptr<ImageQueue::PixelBuffer> makePixelBuffer(const Image& image);

} // namespace Ky

// The graphics layer's start and stop of the process-wide queue: stop joins the workers, then
// clears the queue while the GL context still exists.
void startImageQueue();
void stopImageQueue();
