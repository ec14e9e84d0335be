#include "player/watch/loop/maker_loop.h"

#include "base/distinct_log_sink.h"
#include "base/file_system.h"
#include "base/global_file_system.h"
#include "base/text.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_queue.h"
#include "player/player.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/render/letterbox.h"
#include "player/watch/files/folder_file_system.h"
#include "player/watch/reload/kept_music.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace KyWatch {

namespace {

const char* const projectFile = "demo.demo";

// The bytes of pixels a frame uploads or generates for a saved picture: a few milliseconds of a
// software driver's conversion, so that a picture of hundreds of megabytes is spread over frames.
constexpr std::size_t uploadBytesPerFrame = std::size_t(16) << 20;

// The pixels of a picture that is decoded and uploaded within a frame or two: while a reload
// makes the textures of a larger one, the playing version does not load it again itself.
constexpr std::size_t quickPictureBytes = std::size_t(4) << 20;

// The pictures among names whose headers (read through files) promise more pixels than a quick
// one has.
std::vector<std::string> slowPictures(const std::vector<std::string>& names,
                                      Kyen::FileSystem& files) {
    std::vector<std::string> slow;
    for (const std::string& name : names) {
        const Ky::ImageInfo info = Ky::Image::readInfo(name.c_str(), files, true);
        if (std::size_t(info.width) * info.height * info.channels > quickPictureBytes)
            slow.push_back(name);
    }
    return slow;
}

// Joins the saves and removals of later into cause, as the batch joins saves: the later news of
// a file holds.
void join(ReloadCause& cause, const ReloadCause& later) {
    for (const std::string& name : later.saved) {
        cause.removed.erase(name);
        cause.saved.insert(name);
    }
    for (const std::string& name : later.removed) {
        if (later.saved.count(name) == 0) {
            cause.saved.erase(name);
            cause.removed.insert(name);
        }
    }
    cause.everything |= later.everything;
}

// The lines, each after a line feed.
std::string linesBelow(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

std::string seconds(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

} // namespace

MakerLoop::MakerLoop(const std::string& folder, const FolderFileSystem& files,
                     PlayingProduction& playing, KeptMusic& music,
                     std::function<void(Player&)> setUp, std::string programName, std::ostream& out)
    : folder_(folder), files_(files), watch_(folder), projectText_(files, projectFile),
      batch_([this, &files](const std::string& name) {
          return files.wasAskedFor(name) || projectText_.names(name);
      }),
      playing_(playing), music_(music), setUp_(std::move(setUp)),
      programName_(std::move(programName)), out_(out) {}

MakerLoop::~MakerLoop() {
    Ky::ImageQueue::instance().awaitTexturesMadeOf({}, false);
}

void MakerLoop::say(const std::string& line) {
    out_ << Kyed::diagnosticLines(programName_, line) << std::flush;
}

void MakerLoop::takeChanges(std::chrono::steady_clock::time_point now) {
    const FolderChanges changes = watch_.takeChanges();
    if (changes.folderGone) {
        // What was in it went with it: its files' removals, seen as it was emptied (rm -r), are
        // no news, and only the folder's coming again is.
        batch_.drop();
        say(printableName(folder_) + ": the folder is gone; the last version plays on until it " +
            "comes again");
        return;
    }
    batch_.add(changes, now);
}

bool MakerLoop::beforeFrame() {
    const auto now = std::chrono::steady_clock::now();
    takeChanges(now);
    bool changed = false;
    if (reloadAsked_) {
        reloadAsked_ = false;
        music_.reopenNext();
        batch_.askEverything();
    }
    // The reload decoded since an earlier frame goes on first: one started now is never taken
    // in the frame that starts it.
    if (decoding_) {
        if (std::shared_ptr<Ky::DecodedPictures> pictures = prefetch_.takeDone()) {
            uploading_.reset(
                new Uploading{std::move(*decoding_), pictures, PictureUploads(pictures)});
            decoding_.reset();
        }
    }
    if (uploading_)
        changed |= stepUploads();
    if (const std::optional<ReloadCause> cause = batch_.take(now, watch_.beingWritten()))
        changed |= startReload(*cause);
    if (loop_) {
        const std::uint64_t time = playing_.project->currentTimeMs();
        if (!loop_->holds(time)) {
            playing_.player->seek(loop_->start);
            changed = true;
        }
    }
    return changed;
}

std::chrono::milliseconds MakerLoop::restLimit() const {
    if (reloadAsked_)
        return std::chrono::milliseconds(0);
    // The uploads go on in the next frame, drawn or not.
    if (uploading_)
        return std::chrono::milliseconds(0);
    // The decoding thread says nothing when it ends: a resting player looks again soon.
    if (decoding_)
        return std::chrono::milliseconds(10);
    const std::optional<std::chrono::steady_clock::time_point> due =
        batch_.dueBy(watch_.beingWritten());
    if (!due)
        return std::chrono::milliseconds::max();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *due - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

bool MakerLoop::stepUploads() {
    if (!uploading_->textures.step(uploadBytesPerFrame))
        return false;
    std::unique_ptr<Uploading> done = std::move(uploading_);
    // Held through the reload, whose loads take them from the texture cache, and after it.
    for (PictureUploads::Entered& made : done->textures.enter())
        madeTextures_.push_back(std::move(made));
    // The playing version's requests of them, made meanwhile, take them too.
    Ky::ImageQueue::instance().awaitTexturesMadeOf({});
    reload(done->cause, done->pictures);
    release(std::move(done));
    return true;
}

void MakerLoop::release(std::unique_ptr<Uploading> uploading) {
    std::shared_ptr<const Ky::DecodedPictures> pictures = std::move(uploading->pictures);
    // Its textures' steps (and the GL names of those not done) go here; they hold the pictures
    // too.
    uploading.reset();
    prefetch_.release(std::move(pictures));
}

std::vector<std::string> MakerLoop::picturesAmong(const std::set<std::string>& names) const {
    std::vector<std::string> pictures;
    for (const std::string& path : names) {
        for (const std::string& name : files_.askedFor(path)) {
            if (Ky::DecodedPictures::isPictureName(name))
                pictures.push_back(name);
        }
    }
    return pictures;
}

bool MakerLoop::startReload(const ReloadCause& cause) {
    // A change of no picture joins the reload whose pictures are being decoded or made: their
    // work goes on, and the change shows with them. Were it started again, a large picture would
    // never show while saves came faster than it is made.
    ReloadCause* const inFlight =
        uploading_ ? &uploading_->cause : (decoding_ ? &*decoding_ : nullptr);
    if (inFlight != nullptr && !cause.everything && picturesAmong(cause.saved).empty() &&
        picturesAmong(cause.removed).empty()) {
        join(*inFlight, cause);
        return false;
    }
    if (uploading_) {
        // Its pictures are decoded again with the new saves: one of them is among them.
        decoding_ = std::move(uploading_->cause);
        release(std::move(uploading_));
    }
    if (decoding_)
        join(*decoding_, cause);
    const ReloadCause& wanted = decoding_ ? *decoding_ : cause;
    const std::vector<std::string> pictures = picturesAmong(wanted.saved);
    if (!decoding_ && pictures.empty()) {
        // Nothing to decode beside: the reload is read now.
        decodingSince_ = std::chrono::steady_clock::now();
        reload(cause, nullptr);
        return true;
    }
    if (!decoding_) {
        decoding_ = cause;
        decodingSince_ = std::chrono::steady_clock::now();
    }
    // Those made of files saved again or removed are of an older time, which no load takes again.
    madeTextures_.erase(std::remove_if(madeTextures_.begin(), madeTextures_.end(),
                                       [&](const PictureUploads::Entered& made) {
                                           return std::find(pictures.begin(), pictures.end(),
                                                            made.name) != pictures.end() ||
                                                  wanted.removed.count(made.name) != 0;
                                       }),
                        madeTextures_.end());
    // The playing version's loads of the large ones wait for the textures made for the reload
    // (in the background) or go without (at once) rather than decode a picture a second time,
    // within a frame.
    const std::shared_ptr<Kyen::FileSystem> files = Kyen::globalFileSystem();
    Ky::ImageQueue::instance().awaitTexturesMadeOf(slowPictures(pictures, *files));
    prefetch_.start(pictures, files);
    return false;
}

void MakerLoop::reload(const ReloadCause& cause, std::shared_ptr<Ky::DecodedPictures> pictures) {
    const std::string what =
        cause.everything ? std::string("everything") : namesOf(cause.saved, cause.removed);
    music_.reopenIfAmong(cause.saved);
    ReloadOutcome outcome;
    {
        const Ky::OfferedPictures offer(std::move(pictures));
        outcome = reloadProduction(playing_, projectFile, music_, log_, setUp_);
    }
    // From the start of the decoding to the swap: how long the save took to show.
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - decodingSince_)
            .count();
    const std::string ms = std::to_string(static_cast<long long>(total + 0.5));
    const std::string warnings = linesBelow(outcome.warnings);
    if (outcome.taken) {
        overlay_.show({});
        say("reloaded " + what + " in " + ms + " ms" + warnings);
        return;
    }
    // A file saved again while the version read it may have been read half written: the next
    // reload, due for that save, tells.
    takeChanges(std::chrono::steady_clock::now());
    if (!cause.everything && (batch_.pending() || batch_.readsAny(watch_.beingWritten())))
        return;
    const std::string refused = what + ": not reloaded, the last good version plays on";
    const std::string reasons = linesBelow(outcome.reasons);
    overlay_.show(refused + reasons);
    say(refused + " (" + ms + " ms)" + reasons + warnings);
}

void MakerLoop::showFirstVersionReports(const std::vector<std::string>& reports) {
    if (reports.empty())
        return;
    overlay_.show(std::string(projectFile) + ": started with faults" + linesBelow(reports));
}

void MakerLoop::drawRefusal() const {
    const Kyed::Project& project = *playing_.project;
    overlay_.draw(Kyed::letterboxBox(glStateCache.viewport,
                                     static_cast<std::int32_t>(project.aspectWidth()),
                                     static_cast<std::int32_t>(project.aspectHeight())));
}

bool MakerLoop::onKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_r:
        reloadAsked_ = true;
        return true;
    case SDLK_l:
        toggleBlockLoop();
        return true;
    case SDLK_HOME:
        playing_.player->seek(0);
        return true;
    default:
        return false;
    }
}

void MakerLoop::toggleBlockLoop() {
    if (loop_) {
        loop_.reset();
        say("loop off");
        return;
    }
    const std::uint64_t time = playing_.project->currentTimeMs();
    for (const auto& channel : playing_.project->channels()) {
        if (const Kyed::MainTimeBlock* block = channel->blockCovering(time)) {
            loop_ = BlockLoop{block->start(), block->start() + block->length()};
            say("looping " + seconds(loop_->start) + " to " + seconds(loop_->end));
            return;
        }
    }
    say("no main time block at " + seconds(time) + " to loop");
}

} // namespace KyWatch
