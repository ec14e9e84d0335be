#pragma once
// The maker's loop of "player --watch DIR", run between the frames of the play: each batch of
// files saved in the folder (saves that come within a moment of each other, as a tool that writes
// a file twice, or several files, makes them) reads the production again (production_reload.h),
// and the result goes
// to standard error in one line ("player: reloaded shaders/sky-f.glsl in 38 ms"), or, for a version
// refused, the line "player: <files>: not reloaded, the last good version plays on" and its
// reasons (a shader's compiler lines among them), which are also shown on the picture
// (overlay/refusal_overlay.h) until a reload is taken. The maker's keys: r reads everything again (the
// music too), l loops the main time block at the current time (pressed again, the loop ends),
// Home goes to the start. The play does not end at the production's end while watching: the last
// frame stays until a key moves it. Main thread only, with the context current.

#include "player/watch/files/folder_watch.h"
#include "player/watch/overlay/refusal_overlay.h"
#include "player/watch/reload/production_reload.h"
#include "player/watch/reload/reload_log.h"

#include <SDL_keycode.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace KyWatch {

class KeptMusic;

class MakerLoop {
public:
    // Watches folder (throws std::runtime_error when it cannot) for playing, whose projects read
    // their music through music; setUp prepares each new player (its render size); the lines go
    // to out after programName. Makes the overlay's GL objects.
    MakerLoop(const std::string& folder, PlayingProduction& playing, KeptMusic& music,
              std::function<void(Player&)> setUp, std::string programName, std::ostream& out);

    // Takes the saved changes and reloads for them; keeps the loop of a block.
    void beforeFrame();
    // Acts on a maker's key; false for any other key. The reload of r waits for the next
    // beforeFrame, so that the player stays the one the caller holds until then.
    bool onKey(SDL_Keycode key);
    // Draws the last refusal's reasons over the frame just drawn, in the corner of the played
    // frame (letterboxed in the current viewport as the player draws it); nothing once a reload
    // was taken since.
    void drawRefusal() const;

private:
    // Reloads for what, the text naming the change in the lines.
    void reload(const std::string& what);
    void toggleBlockLoop();
    void say(const std::string& line);

    FolderWatch watch_;
    ReloadLog log_;
    RefusalOverlay overlay_;
    PlayingProduction& playing_;
    KeptMusic& music_;
    std::function<void(Player&)> setUp_;
    std::string programName_;
    std::ostream& out_;
    // The looped block's span [start, end), while a block is looped.
    struct Span {
        std::uint64_t start;
        std::uint64_t end;
    };
    std::optional<Span> loop_;
    bool reloadAsked_ = false;
    // Files saved and not yet reloaded, and when the last of them was saved.
    std::set<std::string> pending_;
    std::chrono::steady_clock::time_point lastSave_;
};

// The saved files named in one text: "a, b and c" ("." is "the folder").
std::string namesOf(const std::set<std::string>& files);

} // namespace KyWatch
