#include "player/watch/loop/maker_loop.h"

#include "base/distinct_log_sink.h"
#include "base/text.h"
#include "player/player.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/render/letterbox.h"
#include "player/watch/reload/kept_music.h"

#include <cstdio>
#include <utility>

namespace KyWatch {

namespace {

const char* const projectFile = "demo.demo";

// How long the folder stays quiet after a save before the saves so far are reloaded together.
constexpr std::chrono::milliseconds settleTime{40};

std::string seconds(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

} // namespace

std::string namesOf(const std::set<std::string>& files) {
    std::string text;
    std::size_t left = files.size();
    for (const std::string& file : files) {
        text += file == "." ? std::string("the folder") : printableName(file);
        --left;
        text += left > 1 ? ", " : left == 1 ? " and " : "";
    }
    return text;
}

MakerLoop::MakerLoop(const std::string& folder, PlayingProduction& playing, KeptMusic& music,
                     std::function<void(Player&)> setUp, std::string programName, std::ostream& out)
    : watch_(folder), playing_(playing), music_(music), setUp_(std::move(setUp)),
      programName_(std::move(programName)), out_(out) {}

void MakerLoop::say(const std::string& line) {
    out_ << Kyed::diagnosticLines(programName_, line) << std::flush;
}

void MakerLoop::beforeFrame() {
    const std::set<std::string> changes = watch_.takeChanges();
    const auto now = std::chrono::steady_clock::now();
    if (!changes.empty()) {
        pending_.insert(changes.begin(), changes.end());
        lastSave_ = now;
    }
    if (reloadAsked_) {
        reloadAsked_ = false;
        pending_.clear();
        music_.reopenNext();
        reload("everything");
    } else if (!pending_.empty() && now - lastSave_ >= settleTime) {
        const std::string names = namesOf(pending_);
        pending_.clear();
        reload(names);
    }
    if (loop_) {
        const std::uint64_t time = playing_.project->currentTimeMs();
        if (time < loop_->start || time >= loop_->end)
            playing_.player->seek(loop_->start);
    }
}

void MakerLoop::reload(const std::string& what) {
    const ReloadOutcome outcome = reloadProduction(playing_, projectFile, music_, log_, setUp_);
    const std::string ms = std::to_string(static_cast<long long>(outcome.milliseconds + 0.5));
    if (outcome.taken) {
        overlay_.show({});
        say("reloaded " + what + " in " + ms + " ms");
        return;
    }
    const std::string refused = what + ": not reloaded, the last good version plays on";
    std::string reasons;
    for (const std::string& reason : outcome.reasons)
        reasons += "\n" + reason;
    overlay_.show(refused + reasons);
    say(refused + " (" + ms + " ms)" + reasons);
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
            loop_ = Span{block->start(), block->start() + block->length()};
            say("looping " + seconds(loop_->start) + " to " + seconds(loop_->end));
            return;
        }
    }
    say("no main time block at " + seconds(time) + " to loop");
}

} // namespace KyWatch
