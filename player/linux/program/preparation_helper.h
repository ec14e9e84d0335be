#pragma once
// A helper process that shares the building of the demo's drawing code with the player during the
// load. Forked at the start, before SDL, the GL or any thread, it opens a hidden window whose frame
// buffer is as the player's window's will be (SdlSession::openHiddenWindow), reads the demo itself
// and draws its preparation as a helper does (PreparationRole::Helper): from the last block back
// to the first while the player draws from the first on. What the driver builds in the helper it
// keeps in its disk cache, and the player, meeting the same program and state, finds it there.
// The helper draws nothing the user sees, writes nothing to standard output or error and reads no
// music.
//
// It ends when the player's preparation is done (finish), at once when the player gives up its load
// (endAtOnce), when the player ends (the destructor) and, should the player be killed, with it;
// it is reaped as it ends, the player playing on. Without a second processor core, while watching a
// folder ("--watch"), or should the fork fail, there is no helper and the player prepares alone.

#include "player/linux/options/options.h"
#include "player/linux/program/reaped_child.h"

#include <optional>

class PreparationHelper {
public:
    // Forks the helper for options. Call while this process runs no other thread.
    explicit PreparationHelper(const PlayerOptions& options);
    // Ends the helper: tells it to stop, gives it a moment to close its window (and with it the
    // driver's cache) and kills it if it has not ended by then.
    ~PreparationHelper();
    PreparationHelper(const PreparationHelper&) = delete;
    PreparationHelper& operator=(const PreparationHelper&) = delete;

    // Tells the helper to stop after the frame it draws: the player's preparation is done.
    void finish();
    // Ends the helper at once, and waits for its end: the player gives up its load (a quit), and
    // the user waits for nothing, not even the helper's closing of its window.
    void endAtOnce();

private:
    std::optional<ReapedChild> child_;
    // The writing end of a pipe the helper watches (nothing is written): closed by finish.
    int lifeline_ = -1;
};
