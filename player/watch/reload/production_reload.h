#pragma once
// A production read again while it plays: "demo.demo" is read into a new project beside the one
// that plays, with a player of its own at the same time, and its frame at that time is drawn (so
// that whatever that frame needs is built, and every file that fails there reports). A version
// that loads and draws without a report takes the old one's place: the old goes, the new plays on
// from the time the old one reached meanwhile (the play's clock and music ran on through the
// reload), playing or paused as the old was; music they share plays on without a break. Any report, or a load that fails, keeps
// the old version playing and drops the new one. Files unchanged since the old version read them
// come from the caches (programs, textures, scenes) and the music stays open (KeptMusic), so a
// reload costs what changed. Main thread only, with the context current.

#include "player/project/project.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Player;

namespace KyWatch {

class KeptMusic;
class ReloadLog;

// The production as it plays: the project and its player, replaced together.
struct PlayingProduction {
    std::unique_ptr<Kyed::Project> project;
    std::unique_ptr<Player> player;
};

struct ReloadOutcome {
    bool taken = false;                // the new version plays
    std::vector<std::string> reasons;  // why not: each report, in order
    std::vector<std::string> warnings; // what the version warned of while it loaded and drew
    double milliseconds = 0;           // the reload's time, from reading to the swap
};

// Reads fileName through the process-wide file system into a new version of playing, as above.
// setUp is applied to each new player before it draws (its render size). The shader caches then
// drop what no version uses any more.
ReloadOutcome reloadProduction(PlayingProduction& playing, const char* fileName, KeptMusic& music,
                               ReloadLog& log, const std::function<void(Player&)>& setUp);

} // namespace KyWatch
