/*
 * Holds a project's effects, channels, unplaced nodes and music, and answers questions across
 * them. Effects are owned through effects_, while time blocks in the channels refer to them by
 * bare pointer. Walks over the placed nodes start from those blocks and go through each effect's
 * output node. Music is replaced only once its successor has been opened, and trouble with a music
 * file goes to the log instead of to the caller.
 */
#include "player/project/project.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text.h"
#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/node.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"

#include <algorithm>
#include <utility>

namespace Kyed {

const char* Project::PartialAnimation::what() const noexcept {
    return "error loading animation data; partially recovered";
}

const char* Project::OrphanedNodes::what() const noexcept {
    return "error connecting nodes; orphan nodes moved to separate effects";
}

const char* Project::LoadInterrupted::what() const noexcept {
    return "load interrupted";
}

Project::Project(MusicOpener openMusic) : openMusic_(std::move(openMusic)) {
    activeNodes_.reserve(10);
}

Project::~Project() {
    // Nodes are switched off while they still exist: clearContent deletes node graphs and does not
    // touch activeNodes_, so the set has to be emptied before it runs.
    for (Effect::Node* node : activeNodes_)
        node->setActive(false);
    activeNodes_.clear();
    clearContent();
    musicOutput_.reset();
}

void Project::clearContent() {
    for (auto& effect : effects_)
        effect.reset();
    effects_.clear();
    for (auto& channel : channels_)
        channel.reset();
    channels_.clear();
    for (Effect::Node* node : unplacedNodes_)
        Effect::deleteGraph(node);
    unplacedNodes_.clear();
}

EffectGroup* Project::findEffect(const std::string& name) const {
    for (const auto& effect : effects_) {
        if (effect->name() == name)
            return effect.get();
    }
    return nullptr;
}

// A null name finds nothing; building a std::string from a null pointer would be undefined.
EffectGroup* Project::findEffect(const char* name) const {
    return name == nullptr ? nullptr : findEffect(std::string(name));
}

EffectGroup* Project::effectContaining(Effect::Node* node) const {
    for (const auto& effect : effects_) {
        // false leaves links unfollowed, so an effect that merely links to the node is not the
        // answer.
        if (effect->contains(node, false))
            return effect.get();
    }
    return nullptr;
}

void Project::addEffect(EffectGroup* effect) {
    if (effect == nullptr)
        return;
    std::unique_ptr<EffectGroup> owned(effect);
    // The slot is made first because growing the list may throw; owned then still deletes the
    // effect, which belongs to the project from the call on. The final move cannot throw.
    effects_.push_back(nullptr);
    effect->setProject(this);
    effects_.back() = std::move(owned);
}

void Project::detachEffect(EffectGroup* effect) {
    const auto position =
        std::find_if(effects_.begin(), effects_.end(),
                     [effect](const std::unique_ptr<EffectGroup>& e) { return e.get() == effect; });
    if (position == effects_.end())
        return;
    // release() gives up ownership without deleting, so the effect outlives the erased slot and
    // the caller must see to it.
    position->release();
    effects_.erase(position);
}

void Project::deleteEffect(EffectGroup* effect) {
    // The effect leaves the list before its destructor runs. One that was not listed is deleted as
    // well.
    detachEffect(effect);
    delete effect;
}

std::string Project::baseDirectory() const {
    return parentPath(fileName_);
}

std::string Project::makeRelative(const std::string& path) const {
    return relativePath(path, baseDirectory());
}

std::string Project::makeAbsolute(const std::string& path) const {
    return absolutePath(path, baseDirectory());
}

void Project::setAspectRatio(std::uint32_t width, std::uint32_t height) {
    const auto valid = [](std::uint32_t value) { return value >= 1 && value <= 99; };
    // Both values must be valid or neither is taken: 16 and 0 leave the old ratio whole.
    if (!valid(width) || !valid(height))
        return;
    aspectWidth_ = width;
    aspectHeight_ = height;
}

void Project::setHeaderWordA(std::uint32_t value) {
    if (value != 0)
        headerWordA_ = value;
}

void Project::setHeaderWordB(std::uint32_t value) {
    if (value != 0)
        headerWordB_ = value;
}

void Project::setMusic(const std::string& name, Kyen::FileSystem& fs) {
    // The same name is opened again when an earlier try left no output, but not while its output
    // exists.
    if (name == musicFile_ && (musicOutput_ != nullptr || name.empty()))
        return;
    std::unique_ptr<MusicOutput> output;
    if (!name.empty() && openMusic_) {
        output = openMusicOutput(name, fs);
        // A failed opening keeps the previous music, its name and its damage flag. Without an
        // opener the name is still stored, with no output.
        if (output == nullptr)
            return;
    }
    musicOutput_ = std::move(output);
    musicPlayDamageReported_ = false;
    musicFile_ = name;
}

void Project::reportMusicDamageFoundInPlay() {
    if (musicOutput_ == nullptr || musicPlayDamageReported_)
        return;
    const std::string_view damage = musicOutput_->damageFoundInPlay();
    if (damage.empty())
        return;
    // Set once per music, so calling this on every frame logs the damage a single time; setMusic
    // clears it.
    musicPlayDamageReported_ = true;
    logMessage(printableName(musicFile_) + ": " + std::string(damage));
}

std::unique_ptr<MusicOutput> Project::openMusicOutput(const std::string& name,
                                                      Kyen::FileSystem& fs) {
    if (!openMusic_)
        return nullptr;
    try {
        std::unique_ptr<MusicOutput> output = openMusic_(name, fs);
        // Damaged music plays, but is named as every other damaged file is.
        if (output != nullptr && !output->damage().empty())
            logMessage(printableName(name) + ": " + output->damage());
        return output;
    } catch (const std::exception& error) {
        logMessage(printableName(name) + ": " + error.what());
    }
    return nullptr;
}

void Project::deactivateNode(Effect::Node* node) {
    if (node == nullptr)
        return;
    node->setActive(false);
    activeNodes_.erase(node);
}

void Project::forEachPlacedNode(const std::function<void(Effect::Node*)>& visit) const {
    std::vector<Effect::Node*> outputs;
    std::unordered_set<Effect::Node*> seen;
    for (const auto& channel : channels_) {
        for (const auto& block : channel->blocks()) {
            // With a length of 60000 ms, a block starting at 59999 counts and one at 60000 does
            // not.
            if (block->start() >= lengthMs_)
                continue;
            const auto* placed = dynamic_cast<const MainTimeBlock*>(block.get());
            if (placed == nullptr || placed->effect() == nullptr)
                continue;
            Effect::Node* output = placed->effect()->output();
            if (output != nullptr && seen.insert(output).second)
                outputs.push_back(output);
        }
    }
    // Shared by all the walks, so a node reached from several outputs is visited once. The visits
    // begin after the channel loops have ended, so they do not run inside an iteration over
    // blocks.
    std::unordered_set<Effect::Node*> visited;
    for (Effect::Node* output : outputs) {
        Effect::visit(
            output,
            [&](Effect::Node* node) {
                if (visited.insert(node).second)
                    visit(node);
                return false;
            },
            true);
    }
}

void Project::collectFiles(std::set<std::string>& files) const {
    forEachPlacedNode([&files](Effect::Node* node) { node->collectFiles(files); });
    files.insert(musicFile_);
    // Removes the empty name that a project without music, or a node, may have entered.
    files.erase(std::string());
}

} // namespace Kyed
