#pragma once
// The music of a watched production, kept open from reload to reload: a project read again that
// names the same music file, unchanged since it was opened, gets the open music (the decoder, its
// scan and the device stay), and only a project naming another file, or a saved music file, opens
// it again. Each project gets its own handle; the music lives while one of them does.

#include "player/project/music_output.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace KyWatch {

class KeptMusic {
public:
    // open opens music files (the front end's output).
    explicit KeptMusic(MusicOpener open);

    // The opener to give the projects: the kept music when name and its file's time are those it
    // was opened with (unless reopenNext was asked since), else the music newly opened.
    MusicOpener opener();
    // The next open reads the file again even when it has not changed.
    void reopenNext() { reopen_ = true; }
    // reopenNext when the open music's file is among the files saved (names below the watched
    // folder; "." the whole folder): a file copied with its time kept is read again too.
    void reopenIfAmong(const std::set<std::string>& saved);
    // When handle and heir (projects' music from openers of a KeptMusic) play the same music, the
    // handle no longer stops it (its player's end leaves it playing for the heir's) and true;
    // else nothing and false.
    static bool letGoQuietly(MusicOutput* handle, MusicOutput* heir);

private:
    std::unique_ptr<MusicOutput> open(const std::string& name, Kyen::FileSystem& fs);

    MusicOpener open_;
    std::shared_ptr<MusicOutput> music_;
    std::string name_;
    std::int64_t time_ = 0;
    bool reopen_ = false;
};

} // namespace KyWatch
