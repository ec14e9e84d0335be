#include "player/watch/reload/production_reload.h"

#include "base/global_file_system.h"
#include "effect/shader/dynamic_shader_node.h"
#include "gfx/pictures/decoded_pictures.h"
#include "gfx/shaders/shader_caches.h"
#include "player/front_end/project_loading.h"
#include "player/player.h"
#include "player/watch/reload/kept_music.h"
#include "player/watch/reload/reload_log.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace KyWatch {

namespace {

// The text of the exception being handled.
std::string currentReason() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Reads and draws the new version at time; what it reports lands in the log.
PlayingProduction readVersion(const char* fileName, KeptMusic& music, std::uint64_t time,
                              const std::function<void(Player&)>& setUp,
                              std::vector<std::string>& failures) {
    PlayingProduction fresh;
    try {
        fresh.project = loadProject(fileName, {}, music.opener());
        fresh.player = std::make_unique<Player>(*fresh.project);
        setUp(*fresh.player);
        // What it draws stays made, as after the preparation of the first version: a seek back
        // to a scene seen before builds nothing again.
        fresh.player->keepResources();
        const std::uint64_t length = fresh.project->lengthMs();
        fresh.player->seek(std::min(time, length > 1 ? length - 2 : 0));
        fresh.player->render();
    } catch (...) {
        failures.push_back(std::string(fileName) + ": " + currentReason());
        fresh.player.reset();
        fresh.project.reset();
    }
    return fresh;
}

} // namespace

ReloadOutcome reloadProduction(PlayingProduction& playing, const char* fileName, KeptMusic& music,
                               ReloadLog& log, const std::function<void(Player&)>& setUp) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t time = playing.project->currentTimeMs();

    log.startHolding();
    std::vector<std::string> failures;
    PlayingProduction fresh = readVersion(fileName, music, time, setUp, failures);
    // Every program the new version draws, wherever in its time, is made now (a link that fails
    // fails the version), and a uniform the project sets that a program no longer has is warned
    // of, whether or not the frame drawn now uses it.
    if (fresh.project != nullptr) {
        try {
            fresh.project->forEachPlacedNode([](Kyed::Effect::Node* node) {
                if (auto* shader = dynamic_cast<Kyed::Effect::DynamicShaderNode*>(node))
                    shader->checkUniforms();
            });
        } catch (...) {
            failures.push_back(std::string(fileName) + ": " + currentReason());
        }
    }
    // The new version loads a picture when it first draws it: a saved picture decoded beside the
    // play that failed, and that it did not draw now, fails it as that load would.
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    if (const std::shared_ptr<Ky::DecodedPictures> pictures =
            Ky::picturesOfferedThrough(*fileSystem))
        pictures->logFailuresNotTaken(*fileSystem);
    ReloadOutcome outcome;
    outcome.reasons = log.stopHolding();
    outcome.warnings = log.takeWarnings();
    outcome.reasons.insert(outcome.reasons.end(), failures.begin(), failures.end());
    outcome.taken = fresh.project != nullptr && outcome.reasons.empty();

    // The play went on meanwhile, by its clock and its music (which played on): the old version's
    // time moves to now, and the new one takes over there.
    playing.player->tick();
    const bool playsOn = playing.player->isPlaying();
    const std::uint64_t now = playing.project->currentTimeMs();
    PlayingProduction& dropped = outcome.taken ? playing : fresh;
    PlayingProduction& kept = outcome.taken ? fresh : playing;
    if (dropped.project != nullptr) {
        // The version that goes leaves the music playing when the one that stays plays it too.
        KeptMusic::letGoQuietly(dropped.project->musicOutput(), kept.project->musicOutput());
    }
    if (outcome.taken) {
        playing.player.reset();
        playing.project.reset();
        playing = std::move(fresh);
        playing.player->seek(now);
        if (playsOn)
            playing.player->play();
    } else {
        fresh.player.reset();
        fresh.project.reset();
    }
    dropUnusedShaderCacheEntries();
    outcome.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

} // namespace KyWatch
