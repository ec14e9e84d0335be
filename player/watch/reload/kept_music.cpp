/*
 * Lets successive projects share one open music output. open compares the name and file time with
 * those of the music it holds, opens anew on a difference or a pending reopen_, and wraps the
 * result in a fresh MusicHandle. When one project takes over from another, letGoQuietly mutes the
 * old handle's stop so that the shared music plays on.
 */
#include "player/watch/reload/kept_music.h"

#include "base/file_system.h"

#include <utility>

namespace KyWatch {

namespace {

// One project's handle on the shared music: every call goes to it.
class MusicHandle : public MusicOutput {
public:
    explicit MusicHandle(std::shared_ptr<MusicOutput> music) : music_(std::move(music)) {}

    void play() override { music_->play(); }
    void stop() override {
        if (!quiet_)
            music_->stop();
    }
    void seek(std::uint64_t ms) override { music_->seek(ms); }
    bool isPlaying() const override { return music_->isPlaying(); }
    std::uint64_t lengthMs() const override { return music_->lengthMs(); }
    std::uint32_t latencyMs() override { return music_->latencyMs(); }
    std::uint64_t position() const override { return music_->position(); }
    std::string damage() const override { return music_->damage(); }
    std::string_view damageFoundInPlay() const override { return music_->damageFoundInPlay(); }

    const std::shared_ptr<MusicOutput>& music() const { return music_; }
    void quieten() { quiet_ = true; }

private:
    std::shared_ptr<MusicOutput> music_;
    // Let go without stopping the music: another project plays it on.
    bool quiet_ = false;
};

} // namespace

// A null pointer or an output of another kind fails the cast and gives false, as do handles on
// different music; the old handle's stop then still works.
bool KeptMusic::letGoQuietly(MusicOutput* handle, MusicOutput* heir) {
    auto* going = dynamic_cast<MusicHandle*>(handle);
    auto* staying = dynamic_cast<MusicHandle*>(heir);
    if (going == nullptr || staying == nullptr || going->music() != staying->music())
        return false;
    going->quieten();
    return true;
}

KeptMusic::KeptMusic(MusicOpener open) : open_(std::move(open)) {}

void KeptMusic::reopenIfAmong(const std::set<std::string>& saved) {
    // The saved names carry no leading "./", so it is taken off a copy: "./a.ogg" matches a saved
    // "a.ogg". name_ stays as given, because open compares it with the name as given.
    std::string name = name_;
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    if (music_ != nullptr && (saved.count(".") != 0 || saved.count(name) != 0))
        reopen_ = true;
}

MusicOpener KeptMusic::opener() {
    // The function holds this, so the KeptMusic must outlive the openers it hands out.
    return [this](const std::string& name, Kyen::FileSystem& fs) { return open(name, fs); };
}

std::unique_ptr<MusicOutput> KeptMusic::open(const std::string& name, Kyen::FileSystem& fs) {
    const std::int64_t time = fs.modifiedTime(name.c_str());
    if (music_ == nullptr || reopen_ || name != name_ || time != time_) {
        // Throws when the file cannot be opened: the project then plays without music.
        std::shared_ptr<MusicOutput> opened = open_(name, fs);
        // Stored after the opening has succeeded: if open_ throws, the earlier music, its name and
        // a pending reopen_ stay as they were. Handles already given out keep their own share of
        // the earlier music.
        music_ = std::move(opened);
        name_ = name;
        time_ = time;
        reopen_ = false;
    }
    return std::make_unique<MusicHandle>(music_);
}

} // namespace KyWatch
