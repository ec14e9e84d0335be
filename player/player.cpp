#include "player/player.h"

#include "gfx/state/gl_state_cache.h"
#include "player/project/music_output.h"
#include "player/project/project.h"
#include "player/render/letterbox.h"
#include "player/render/renderer.h"

#include <utility>

namespace {

// Letterboxes one frame: sets the viewport and pushes the scissor box to the box and turns the
// scissor test on; puts back the caller's scissor test, viewport and scissor stack when it ends,
// also when drawing throws.
class LetterboxScope {
public:
    explicit LetterboxScope(const GlStateCache::Box& box)
        : oldViewport_(glStateCache.viewport),
          scissorWasEnabled_(glStateCache.isScissorTestEnabled()) {
        // Pushed first: a full scissor stack throws before anything has changed.
        glStateCache.pushScissor(box);
        glStateCache.setViewport(box);
        glStateCache.setScissorTestEnabled(true);
    }
    ~LetterboxScope() {
        glStateCache.setScissorTestEnabled(scissorWasEnabled_);
        // The viewport goes back before the pop, so that an emptied stack scissors GL to the
        // caller's viewport, as the cache assumes.
        glStateCache.setViewport(oldViewport_);
        glStateCache.popScissor();
    }
    LetterboxScope(const LetterboxScope&) = delete;
    LetterboxScope& operator=(const LetterboxScope&) = delete;

private:
    GlStateCache::Box oldViewport_;
    bool scissorWasEnabled_;
};

// Calls frame() letterboxed to the project's aspect in the current viewport; nothing when the
// viewport is too small to hold a box.
template <class Frame> void inPicture(const Kyed::Project& project, Frame&& frame) {
    const auto aspectWidth = static_cast<std::int32_t>(project.aspectWidth());
    const auto aspectHeight = static_cast<std::int32_t>(project.aspectHeight());
    const GlStateCache::Box box =
        Kyed::letterboxBox(glStateCache.viewport, aspectWidth, aspectHeight);
    if (box.width <= 0 || box.height <= 0)
        return;
    LetterboxScope letterbox(box);
    frame();
}

} // namespace

Player::Player(Kyed::Project& project, Clock clock)
    : project_(&project), renderer_(std::make_unique<Kyed::Renderer>(project)),
      clock_(std::move(clock)), usesProjectMusic_(true), music_(nullptr) {}

Player::Player(Kyed::Project& project, MusicOutput* music, Clock clock)
    : project_(&project), renderer_(std::make_unique<Kyed::Renderer>(project)),
      clock_(std::move(clock)), usesProjectMusic_(false), music_(music) {}

Player::~Player() {
    stopMusic();
    playing_ = false;
    waitForAudio_ = false;
}

MusicOutput* Player::musicOutput() const {
    // The project's music is asked for each time: the project may replace it.
    return usesProjectMusic_ ? project_->musicOutput() : music_;
}

bool Player::isInMusic(const MusicOutput& music, std::uint64_t position) const {
    const std::uint64_t start = project_->musicStartMs();
    return position >= start && position - start < music.lengthMs();
}

void Player::stopMusic() {
    if (MusicOutput* music = musicOutput()) {
        try {
            music->stop();
        } catch (...) {
            // A failing device leaves the player silent, never stopped.
        }
    }
}

void Player::startMusic(MusicOutput& music, std::uint64_t position) {
    // Sought first: a stopped output starts with the music there, already decoded, and times it
    // from the play; a playing one moves it at once (its play is then nothing). A seek that fails
    // leaves the music to play from where it stands.
    try {
        music.seek(position);
    } catch (...) {
    }
    music.play();
}

void Player::play() {
    if (MusicOutput* music = musicOutput()) {
        try {
            const std::uint64_t now = project_->currentTimeMs();
            const std::uint64_t position = now + music->latencyMs();
            if (isInMusic(*music, position)) {
                if (now == 0 && project_->musicStartMs() == 0) {
                    // The picture holds at 0 until the music, played from its beginning, is
                    // heard (a music moved on by an earlier run goes back to it too).
                    startMusic(*music, 0);
                    waitForAudio_ = true;
                    audioStart_ = position;
                } else {
                    startMusic(*music, position - project_->musicStartMs());
                }
            }
        } catch (...) {
            // Without a working device the picture follows the clock alone.
        }
    }
    restartClock();
    playing_ = true;
}

void Player::pause() {
    stopMusic();
    playing_ = false;
    waitForAudio_ = false;
}

bool Player::tick() {
    if (usesProjectMusic_)
        project_->reportMusicDamageFoundInPlay();
    if (!playing_)
        return true;
    const std::uint64_t now = clock_();
    if (waitForAudio_) {
        stopwatch_.measure(now);
        const std::uint64_t waited = stopwatch_.delta();
        if (waited < audioStart_)
            return true;
        waitForAudio_ = false;
        stopwatch_.setStart(now);
        return seekTo(project_->currentTimeMs() + waited - audioStart_);
    }
    stopwatch_.tick(now);
    return seekTo(project_->currentTimeMs() + stopwatch_.delta());
}

bool Player::seekTo(std::uint64_t t) {
    const std::uint64_t end = project_->lengthMs() - 1;
    const std::uint64_t current = project_->currentTimeMs();
    if (current >= end)
        return false;
    if (t <= current)
        return true;
    if (t >= end) {
        project_->setCurrentTime(end);
        stopMusic();
        playing_ = false;
        waitForAudio_ = false;
        return false;
    }
    project_->setCurrentTime(t);

    MusicOutput* music = musicOutput();
    if (!music)
        return true;
    try {
        const std::uint64_t position = t + music->latencyMs();
        if (!isInMusic(*music, position)) {
            // Past the music's end it is left to play out: the device has yet to take its last
            // frames (short of a whole buffer) when the time it will be heard at passes its end,
            // and plays silence after them.
            if (position < project_->musicStartMs())
                music->stop();
            restartClock();
        } else if (!music->isPlaying() || waitForAudio_) {
            waitForAudio_ = false;
            startMusic(*music, position - project_->musicStartMs());
            restartClock();
        }
        // Otherwise the music runs freely in its range and is left alone.
    } catch (...) {
        // The time has moved; the music stays as it was.
    }
    return true;
}

bool Player::advance(std::uint64_t delta) {
    restartClock();
    return seekTo(project_->currentTimeMs() + delta);
}

void Player::seek(std::uint64_t t) {
    if (t >= project_->lengthMs() - 1)
        return;
    waitForAudio_ = false;
    project_->setCurrentTime(t);

    MusicOutput* music = musicOutput();
    if (!playing_ || !music)
        return;
    try {
        const std::uint64_t position = t + music->latencyMs();
        if (isInMusic(*music, position)) {
            startMusic(*music, position - project_->musicStartMs());
        } else {
            music->stop();
        }
        restartClock();
    } catch (...) {
        // The time has moved; the clock keeps measuring from before the failed move.
    }
}

void Player::seekRelative(std::int64_t delta) {
    // A step counts from the time the key came at, not from the last frame's: keys pressed in a
    // row between frames would each lose the time since it (and the music with them).
    std::uint64_t current = project_->currentTimeMs();
    if (playing_ && !waitForAudio_) {
        stopwatch_.measure(clock_());
        current += stopwatch_.delta();
    }
    const std::uint64_t target = current + static_cast<std::uint64_t>(delta);
    if (delta >= 0 || target <= current)
        seek(target);
    else
        seek(0);
}

void Player::setRenderSize(std::int32_t width, std::int32_t height) {
    const auto aspectWidth = static_cast<std::int32_t>(project_->aspectWidth());
    const auto aspectHeight = static_cast<std::int32_t>(project_->aspectHeight());
    const Kyed::FrameSize size = Kyed::fitToAspect(width, height, aspectWidth, aspectHeight);
    renderer_->setOutputSize(size.width, size.height);
}

std::uint64_t Player::runInStart(std::uint64_t fromMs, std::uint64_t toMs,
                                 std::uint64_t frameSpacingMs) {
    return renderer_->runInStart(fromMs, toMs, frameSpacingMs);
}

void Player::keepResources() {
    renderer_->keepResources();
}

void Player::render() {
    inPicture(*project_, [this] { renderer_->render(project_->currentTimeMs(), clock_()); });
}

bool Player::evaluate() {
    bool frameAsked = false;
    inPicture(*project_, [this, &frameAsked] {
        frameAsked = renderer_->evaluate(project_->currentTimeMs(), clock_());
    });
    return frameAsked;
}
