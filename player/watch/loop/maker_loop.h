#pragma once
// The maker's loop of "player --watch DIR", run between the frames of the play: each batch of
// files the production reads (those it asked for, found or not, and those its project names),
// saved or removed in the folder (save_batch.h), reads the production again
// (production_reload.h), and the result goes to standard error in one line ("player: reloaded
// shaders/sky-f.glsl in 38 ms"), with the version's warnings below it, or, for a version refused,
// the line "player: <files>: not reloaded, the last good version plays on" and its reasons (a
// shader's compiler lines among them), which are also shown on the picture
// (overlay/refusal_overlay.h) until a reload is taken, as are the faults the first version
// reported while it loaded (loop/first_version_log.h). A refusal of a version whose files were
// saved again while it was read is not said: the reload of that save follows. The folder's going
// is said when it goes; when it comes again, it is read again as a whole. The maker's keys: r
// reads everything again (the music too), l loops the main time block at the current time
// (pressed again, the loop ends), Home goes to the start. The play does not end while watching:
// at the production's end, or at "--to", the last frame stays until a key moves it. Main thread
// only, with the context current.
//
// A reload that saved pictures reads in three steps: they are decoded on a thread beside the play
// (reload/picture_prefetch.h) while the frames go on from the last good version; once they are
// decoded, the textures the playing version made of them are made again from the decoded pixels a
// bounded part in each beforeFrame (reload/picture_uploads.h), the frames still going on; then a
// beforeFrame reads the production with them (the rest: the project, models, programs, the new
// player's first frame) and swaps. Meanwhile the playing version's loads of those pictures that
// are not decoded and uploaded within a frame or two (more than 4 MB of pixels) decode nothing:
// those in the background wait for the textures made (Ky::ImageQueue::awaitTexturesMadeOf), and
// a scene of that version that starts before the swap goes without them. Changes saved while the
// pictures are decoded or uploaded join that reload, whose decoding starts again when they saved
// or removed a picture (else its work goes on). Other reloads read at once.

#include "player/watch/files/folder_watch.h"
#include "player/watch/files/project_text.h"
#include "player/watch/loop/save_batch.h"
#include "player/watch/overlay/refusal_overlay.h"
#include "player/watch/reload/picture_prefetch.h"
#include "player/watch/reload/picture_uploads.h"
#include "player/watch/reload/production_reload.h"
#include "player/watch/reload/reload_log.h"

#include <SDL_keycode.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace KyWatch {

class FolderFileSystem;
class KeptMusic;

// The looped block's span [start, end).
struct BlockLoop {
    std::uint64_t start;
    std::uint64_t end;

    // Whether a play at time stays in the loop: from its start to before its end (a frame at the
    // end is the next block's).
    bool holds(std::uint64_t time) const { return time >= start && time < end; }
};

class MakerLoop {
public:
    // Watches folder (throws std::runtime_error when it cannot) for playing, whose projects read
    // the folder's files through files (which tells the files they read) and their music through
    // music; setUp prepares each new player (its render size); the lines go
    // to out after programName. Makes the overlay's GL objects.
    MakerLoop(const std::string& folder, const FolderFileSystem& files, PlayingProduction& playing,
              KeptMusic& music, std::function<void(Player&)> setUp, std::string programName,
              std::ostream& out);
    // Ends the wait of the playing version's requests for the pictures of a reload not done.
    ~MakerLoop();
    MakerLoop(const MakerLoop&) = delete;
    MakerLoop& operator=(const MakerLoop&) = delete;

    // Takes the saved changes and reloads for them; keeps the loop of a block. True when the
    // picture may have changed (a reload taken or refused, a move to the looped block).
    bool beforeFrame();
    // What a paused player that rests waits for besides its window: the descriptor that becomes
    // readable when the folder changes (poll it, never read it), and how long it may rest before
    // beforeFrame has a reload due without a further change (a long time when none waits).
    int wakeDescriptor() const { return watch_.descriptor(); }
    std::chrono::milliseconds restLimit() const;
    // Acts on a maker's key; false for any other key. The reload of r waits for the next
    // beforeFrame, so that the player stays the one the caller holds until then.
    bool onKey(SDL_Keycode key);
    // Shows what the first version reported while it loaded and was prepared (said on standard
    // error as it came) over the picture, below a line saying so, as a refusal's reasons are shown
    // until a reload is taken; nothing for no reports.
    void showFirstVersionReports(const std::vector<std::string>& reports);
    // Draws the last refusal's reasons over the frame just drawn, in the corner of the played
    // frame (letterboxed in the current viewport as the player draws it); nothing once a reload
    // was taken since.
    void drawRefusal() const;
    // Whether a reload's pictures are being decoded beside the play, or uploaded between frames
    // (it takes over in a later beforeFrame).
    bool decodingBeside() const { return decoding_.has_value(); }
    bool uploadingBetweenFrames() const { return uploading_ != nullptr; }

private:
    // Takes the folder's changes into the batch, and says when the folder went.
    void takeChanges(std::chrono::steady_clock::time_point now);
    // Starts decoding the saved pictures of cause beside the play, or, when it saved none and no
    // reload is decoding, reloads at once (true: the picture may have changed). A reload whose
    // pictures are decoded or made already takes cause into its own: it goes on when cause saved
    // or removed no picture, else its decoding starts again.
    bool startReload(const ReloadCause& cause);
    // The pictures (by their extension) that the production asked for among names.
    std::vector<std::string> picturesAmong(const std::set<std::string>& names) const;
    // Goes on with the uploads of the reload whose pictures were decoded, and reloads once they
    // are done (true then).
    bool stepUploads();
    // Reloads for cause with its pictures decoded ahead, named in the lines.
    void reload(const ReloadCause& cause, std::shared_ptr<Ky::DecodedPictures> pictures);
    void toggleBlockLoop();
    void say(const std::string& line);

    std::string folder_;
    const FolderFileSystem& files_;
    FolderWatch watch_;
    ProjectText projectText_;
    SaveBatch batch_;
    ReloadLog log_;
    RefusalOverlay overlay_;
    PlayingProduction& playing_;
    KeptMusic& music_;
    std::function<void(Player&)> setUp_;
    std::string programName_;
    std::ostream& out_;
    std::optional<BlockLoop> loop_;
    bool reloadAsked_ = false;
    PicturePrefetch prefetch_;
    std::optional<ReloadCause> decoding_; // the reload whose pictures are decoded beside the play
    // The textures made for reloads of pictures, held until their files are saved again: a load
    // that a later version makes (of a node preloaded as its scene nears) takes them from the
    // texture cache instead of making them again within a frame.
    std::vector<PictureUploads::Entered> madeTextures_;
    // The reload whose pictures are decoded and whose textures are being made between frames.
    struct Uploading {
        ReloadCause cause;
        std::shared_ptr<Ky::DecodedPictures> pictures;
        PictureUploads textures;
    };
    std::unique_ptr<Uploading> uploading_;
    // Ends uploading (its textures not done deleted), its decoded pixels freed on the decoding
    // thread rather than here.
    void release(std::unique_ptr<Uploading> uploading);
    std::chrono::steady_clock::time_point decodingSince_;
};

} // namespace KyWatch
