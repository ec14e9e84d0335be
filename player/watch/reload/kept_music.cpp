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
    void stop() override { music_->stop(); }
    void seek(std::uint64_t ms) override { music_->seek(ms); }
    bool isPlaying() const override { return music_->isPlaying(); }
    std::uint64_t lengthMs() const override { return music_->lengthMs(); }
    std::uint32_t latencyMs() override { return music_->latencyMs(); }
    std::uint64_t position() const override { return music_->position(); }
    std::string damage() const override { return music_->damage(); }
    std::string_view damageFoundInPlay() const override { return music_->damageFoundInPlay(); }

private:
    std::shared_ptr<MusicOutput> music_;
};

} // namespace

KeptMusic::KeptMusic(MusicOpener open) : open_(std::move(open)) {}

MusicOpener KeptMusic::opener() {
    return [this](const std::string& name, Kyen::FileSystem& fs) { return open(name, fs); };
}

std::unique_ptr<MusicOutput> KeptMusic::open(const std::string& name, Kyen::FileSystem& fs) {
    const std::int64_t time = fs.modifiedTime(name.c_str());
    if (music_ == nullptr || reopen_ || name != name_ || time != time_) {
        // Throws when the file cannot be opened: the project then plays without music.
        std::shared_ptr<MusicOutput> opened = open_(name, fs);
        music_ = std::move(opened);
        name_ = name;
        time_ = time;
        reopen_ = false;
    }
    return std::make_unique<MusicHandle>(music_);
}

} // namespace KyWatch
