#pragma once
// Player: plays one loaded project. It moves the project's current time with a stopwatch while
// playing, starts, stops and moves the project's music so that what is heard matches the frame
// shown, and draws each frame through its own renderer, letterboxed to the project's aspect
// ratio inside the current viewport.
//
// The music's position is always (project time + output delay - music start): the output delay
// is the music output's latency, so the music runs that far ahead of the picture. While the music
// runs freely the picture follows the clock and the music is left alone; it is (re)started and
// positioned only when the time enters its range, when it was not playing or when a wait for it
// was pending, and stopped when the time leaves its range. Started from time 0 with the music
// starting at 0, the time holds until the output delay has passed, so that the first frame moves
// when the music's beginning is heard.
//
// The project time never reaches the project's length: the last time it takes is length - 1, and
// reaching it ends playback. Failures of the music output never reach the caller: the player then
// goes on silently by the clock, and every later start or move tries the music again. Main thread
// only; the project outlives the player.

#include "base/timer.h"

#include <cstdint>
#include <functional>
#include <memory>

class MusicOutput;

namespace Kyed {
class Project;
class Renderer;
} // namespace Kyed

class Player {
public:
    // Milliseconds on the scale of Timer::now.
    using Clock = std::function<std::uint64_t()>;

    // Plays project with the project's own music output (none when it has no music), measuring
    // time with clock. Stopped, at the project's current time.
    explicit Player(Kyed::Project& project, Clock clock = Timer::now);
    // The same with music in place of the project's music output; null plays without music.
    Player(Kyed::Project& project, MusicOutput* music, Clock clock = Timer::now);
    // Stops the music (failures ignored).
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts playing at the current time; the music starts with it when the time is in its range.
    void play();
    // Stops the clock and the music; the time stays.
    void pause();
    bool isPlaying() const { return playing_; }

    // Advances the time by the clock time passed since the last tick (or start or move). False
    // once the end is reached. Names what the project's music found wrong while it played
    // (Project::reportMusicDamageFoundInPlay), stopped or not.
    bool tick();
    // Moves the time forward to t; nothing when t is not after the current time. False once the
    // end is reached (the time then stays at length - 1, the music stops and so does the player).
    bool seekTo(std::uint64_t t);
    // Restarts the clock measurement and moves the time forward by delta, as seekTo.
    bool advance(std::uint64_t delta);
    // Moves the time to t, forwards or backwards; ignored at or beyond length - 1. While stopped
    // only the time moves.
    void seek(std::uint64_t t);
    // Moves the time by delta ms, stopping at 0 going back; a target at or beyond length - 1 is
    // ignored.
    void seekRelative(std::int64_t delta);

    // The size at which the renderer draws off-screen: the largest size of the project's aspect
    // that fits (width, height).
    void setRenderSize(std::int32_t width, std::int32_t height);
    // Draws the frame at the current time into the largest box of the project's aspect centred
    // in the current viewport; the bars outside it are left untouched. Viewport, scissor stack
    // and scissor test are as before afterwards, also when drawing throws (the exception passes
    // on). A viewport too small to hold a box (a minimised window) draws nothing.
    void render();
    // As render without drawing: the animated properties take their values at the current time
    // (Kyed::Renderer::evaluate), for a time between two frames. Answers whether a node asked for
    // a prepared frame at this time.
    bool evaluate();

    // Where the frames that a part from fromMs to toMs, drawn frameSpacingMs apart at most, owes
    // its look to begin (Kyed::Renderer::runInStart).
    std::uint64_t runInStart(std::uint64_t fromMs, std::uint64_t toMs,
                             std::uint64_t frameSpacingMs);

    Kyed::Project& project() const { return *project_; }

    // From now on every node drawn keeps its resources until the player goes, whichever block
    // comes next (Kyed::Renderer::keepResources): see prepareFrames (player/frame_preparation.h).
    void keepResources();

private:
    MusicOutput* musicOutput() const;
    // Music present and position within [music start, music start + music length).
    bool isInMusic(const MusicOutput& music, std::uint64_t position) const;
    void stopMusic();
    // Plays the music from position (in the music's time), which is heard after its latency.
    static void startMusic(MusicOutput& music, std::uint64_t position);
    void restartClock() { stopwatch_.setStart(clock_()); }

    Kyed::Project* project_;
    std::unique_ptr<Kyed::Renderer> renderer_;
    Clock clock_;
    bool usesProjectMusic_;
    MusicOutput* music_;
    Stopwatch stopwatch_;
    bool playing_ = false;
    // The time holds until the music's output delay has passed since play.
    bool waitForAudio_ = false;
    // While waiting: the delay to wait for, measured from the last play.
    std::uint64_t audioStart_ = 0;
};
