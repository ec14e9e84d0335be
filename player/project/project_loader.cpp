// Reading a KYED project file into a Project.
//
// Beyond the checks of the file's own sections, the loader makes sure that the node graphs it
// builds form a forest: every node has at most one owner (the sink it is connected to, an effect
// root or an orphan effect) and connections form no cycle. Without that, a damaged file could
// make the project delete a node twice or walk a graph forever.

#include "player/project/project.h"

#include "base/demo_reader.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "base/text.h"
#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/record_limits.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project_graph_walks.h"
#include "player/project/project_loader_node_table.h"
#include "player/project/project_loader_positions.h"
#include "player/project/typed_object_ids.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kyed {

namespace {

// The highest sink index a connection may name: inputs grow up to it, and no further, on a
// file's word.
constexpr std::uint32_t maxSinkIndex = 1023;

// How often "x" may be appended to make an effect's name unique; a file that repeats one name
// more often than this is refused (each repetition would grow the names by one more byte).
constexpr std::size_t maxNameRepeats = 256;

[[noreturn]] void fail(const std::string& text) {
    throw std::runtime_error(text);
}

} // namespace

class ProjectLoader {
public:
    ProjectLoader(Project& project, const std::string& fileName, bool allowMusic,
                  const Project::Progress& progress)
        : project_(project), fileName_(fileName), allowMusic_(allowMusic), progress_(progress) {}

    void run(Kyen::FileSystem& fs);

private:
    void readHeader();
    void readNodes();
    void readConnections();
    // Connects source to the parent's input slot; the reason when that cannot be done.
    const char* connect(Effect::Node* parent, std::uint32_t inputIndex, std::uint32_t sinkIndex,
                        Effect::Node* source);
    void makeOrphan(std::uint32_t source);
    void refuseConnectionCycles() const;
    // Marks the effect's roots as owned; fails when one is owned already.
    void claimRoots(const EffectGroup& effect);
    void readLinks();
    void readEffects();
    void initialise();
    void keepUnplacedNodes();
    void readChannels();
    void openMusic(Kyen::FileSystem& fs);
    void report(const char* text, float fraction) const;
    // Gives up every node created so far, each exactly once.
    void discardNodes();

    Project& project_;
    const std::string& fileName_;
    const bool allowMusic_;
    const Project::Progress& progress_;

    // Declared in this order so that the reader goes before its stream.
    std::unique_ptr<std::istream> stream_;
    std::optional<DemoReader> reader_;
    // Every node created so far, entered in the reader's id table once read; effects are entered
    // through ids_.
    std::optional<LoadedNodeTable> nodes_;
    std::optional<TypedObjectIds> ids_;
    std::uint32_t version_ = 0;
    std::uint32_t nodeCount_ = 0;
    // The facts below are indexed by a node's position in the file's node list (see
    // LoadedNodeTable), and sized once when all nodes have been read.
    // Whether each node has an owner: a sink, an effect root or an orphan effect.
    std::vector<bool> owned_;
    // The position of the node whose sink holds each connected node; none for the others.
    std::vector<std::uint32_t> parentOf_;
    // Positions of the nodes left without an owner by the connections: the only ones that may
    // become effect roots. Filled when the first effect is read.
    PositionTable rootCandidates_;
    bool rootCandidatesFilled_ = false;
    std::unordered_set<std::string> effectNames_;
    std::uint32_t orphanCount_ = 0;
    bool partialAnimation_ = false;
};

void Project::load(Project& project, const std::string& fileName, bool allowMusic,
                   Kyen::FileSystem& fs, const Progress& progress) {
    ProjectLoader(project, fileName, allowMusic, progress).run(fs);
}

void ProjectLoader::run(Kyen::FileSystem& fs) {
    stream_ = fs.openRead(fileName_.c_str(), nullptr);
    if (stream_ == nullptr)
        fail("file open failed");
    char head[5] = {};
    stream_->read(head, sizeof head);
    const std::streamsize got = stream_->gcount();
    if (got < 4 || std::memcmp(head, "KYED", 4) != 0)
        fail("incorrect magic");
    if (got < 5 || (head[4] != 'a' && head[4] != 'b'))
        fail("invalid format");
    const bool text = head[4] == 'a';
    project_.textFormat_ = text ? 1 : 0;

    reader_.emplace(*stream_, parentPath(fileName_), 0);
    reader_->setObjectIds(true);
    reader_->setTextMode(text);
    nodes_.emplace(*reader_);
    ids_.emplace(*reader_);

    // A damaged stream is named with the place where it stopped.
    try {
        readHeader();
        try {
            readNodes();
            readConnections();
            readLinks();
            readEffects();
            initialise();
        } catch (...) {
            discardNodes();
            throw;
        }
        keepUnplacedNodes();
        try {
            report("timelines", 1.0f);
            readChannels();
            report("music", 1.0f);
        } catch (...) {
            project_.clearContent();
            throw;
        }
    } catch (...) {
        reader_->rethrowWithPlace();
    }
    openMusic(fs);
    project_.fileName_ = fileName_;
    if (partialAnimation_)
        throw Project::PartialAnimation();
    if (orphanCount_ != 0)
        throw Project::OrphanedNodes();
}

void ProjectLoader::readHeader() {
    DemoReader& reader = *reader_;
    reader.read(version_);
    reader.check();
    if (version_ != 0) {
        std::uint32_t streamVersion = 0;
        reader.read(streamVersion);
        reader.check();
        reader.setVersion(static_cast<int>(streamVersion));
    }
    reader.read(project_.aspectWidth_);
    reader.read(project_.aspectHeight_);
    reader.read(project_.headerWordA_);
    reader.read(project_.headerWordB_);
    reader.read(project_.headerOffset_);
    reader.read(project_.lengthMs_);
    reader.read(project_.musicStartMs_);
    if (version_ != 0) {
        std::uint64_t span = 0;
        reader.read(span);
        // A look-ahead of 0 would never list a block that starts at the current time.
        project_.setHeaderSpan(span);
    }
    reader.readString(project_.musicFile_);
    reader.check();
    project_.setLength(project_.lengthMs_);

    if (!allowMusic_)
        project_.musicFile_.clear();
    else if (!project_.musicFile_.empty())
        project_.musicFile_ = reader.resolvePath(project_.musicFile_);

    const auto validAspect = [](std::uint32_t value) { return value >= 1 && value <= 99; };
    if (!validAspect(project_.aspectWidth_) || !validAspect(project_.aspectHeight_))
        fail("invalid aspect ratio");
}

void ProjectLoader::readNodes() {
    DemoReader& reader = *reader_;
    reader.read(nodeCount_);
    reader.check();
    const Effect::NodeRegistry& registry = Effect::NodeRegistry::instance();
    std::string key;
    std::string name;
    for (std::uint32_t i = 0; i < nodeCount_; ++i) {
        std::uint32_t id = 0;
        reader.read(id);
        reader.readString(key);
        reader.check();
        name.clear();
        if (version_ == 2) {
            reader.readString(name);
            reader.check();
        }
        // Id 0 stands for null: it is taken from the start.
        if (id == 0 || reader.findObject(id) != nullptr)
            fail("node index reused");
        report(name.empty() ? key.c_str() : name.c_str(),
               static_cast<float>(i) / static_cast<float>(nodeCount_) * 0.8f);
        std::unique_ptr<Effect::Node> made = registry.create(key);
        if (made == nullptr)
            fail("node unsupported/unavailable: " + printableName(key));
        const std::uint32_t position = nodes_->append(made.get());
        Effect::Node* node = made.release();
        node->readHeader(reader);
        reader.check();
        if (!name.empty())
            node->setName(name.c_str());
        nodes_->enter(position, id);
    }
}

void ProjectLoader::readConnections() {
    DemoReader& reader = *reader_;
    LoadedNodeTable& nodes = *nodes_;
    // Every node read so far exists, so the tables can be sized for all of them at once.
    nodes.mapIds();
    owned_.assign(nodes.size(), false);
    parentOf_.assign(nodes.size(), LoadedNodeTable::none);
    for (std::uint32_t i = 0; i < nodeCount_; ++i) {
        std::uint32_t count = 0;
        reader.read(count);
        reader.check();
        if (count == 0)
            continue;
        const std::uint32_t parent = nodes.readPosition();
        if (parent == LoadedNodeTable::none)
            fail("invalid parent index");
        for (std::uint32_t j = 0; j < count; ++j) {
            std::uint32_t inputIndex = 0;
            std::uint32_t sinkIndex = 0;
            reader.read(inputIndex);
            reader.read(sinkIndex);
            const std::uint32_t source = nodes.readPosition();
            if (source == LoadedNodeTable::none)
                fail("invalid child index");
            // A node has one owner: a second connection would make two graphs delete it.
            if (owned_[source])
                fail("node connected twice");
            if (connect(nodes.node(parent), inputIndex, sinkIndex, nodes.node(source)) != nullptr) {
                makeOrphan(source);
            } else {
                owned_[source] = true;
                parentOf_[source] = parent;
            }
        }
    }
    refuseConnectionCycles();
}

const char* ProjectLoader::connect(Effect::Node* parent, std::uint32_t inputIndex,
                                   std::uint32_t sinkIndex, Effect::Node* source) {
    if (inputIndex >= parent->inputCount())
        return "invalid node input";
    Effect::Input* input = parent->input(inputIndex);
    const std::uint32_t maxSinks = input->maxSinks();
    if ((maxSinks != 0 && sinkIndex >= maxSinks) || sinkIndex > maxSinkIndex)
        return "invalid input slot";
    while (sinkIndex >= input->sinkCount()) {
        if (!input->addSink())
            return "invalid input slot";
    }
    if (!source->connect(input->sink(sinkIndex))) {
        input->trimEmptySinks();
        return "node connection failed";
    }
    return nullptr;
}

void ProjectLoader::makeOrphan(std::uint32_t source) {
    Effect::Node* node = nodes_->node(source);
    ++orphanCount_;
    auto effect =
        std::make_unique<EffectGroup>(&project_, "orphan " + std::to_string(orphanCount_));
    effect->addRoot(std::make_unique<EffectGroup::NodeRef>(node, 0, 0));
    effect->setOutput(node);
    effectNames_.insert(effect->name());
    owned_[source] = true;
    project_.effects_.push_back(std::move(effect));
}

void ProjectLoader::refuseConnectionCycles() const {
    // Every connected node has one parent, so a cycle shows as a parent chain that returns to a
    // node of the same chain. Each node is followed once: a chain that meets a node of an earlier
    // chain ends there. The chain of the current start is the run of positions marked with it.
    constexpr std::uint32_t unvisited = LoadedNodeTable::none;
    std::vector<std::uint32_t> chainOf(parentOf_.size(), unvisited);
    for (std::uint32_t start = 0; start < parentOf_.size(); ++start) {
        if (parentOf_[start] == LoadedNodeTable::none)
            continue;
        for (std::uint32_t node = start; node != LoadedNodeTable::none; node = parentOf_[node]) {
            if (chainOf[node] != unvisited) {
                if (chainOf[node] == start)
                    fail("node connections form a cycle");
                break;
            }
            chainOf[node] = start;
        }
    }
}

void ProjectLoader::claimRoots(const EffectGroup& effect) {
    if (!rootCandidatesFilled_) {
        std::size_t count = 0;
        for (std::uint32_t position = 0; position < owned_.size(); ++position)
            count += owned_[position] ? 0 : 1;
        rootCandidates_.reset(count);
        for (std::uint32_t position = 0; position < owned_.size(); ++position) {
            if (!owned_[position])
                rootCandidates_.add(PositionTable::keyOf(nodes_->node(position)), position);
        }
        rootCandidatesFilled_ = true;
    }
    // A root must be owned by nothing else: not a sink, not another effect. Every root is a node
    // of the file, so one that is no candidate has an owner already.
    for (const auto& root : effect.roots()) {
        const std::uint32_t position = rootCandidates_.find(PositionTable::keyOf(root->node()));
        if (position == PositionTable::none || owned_[position])
            fail("invalid root index");
        owned_[position] = true;
    }
}

void ProjectLoader::readLinks() {
    DemoReader& reader = *reader_;
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    for (std::uint32_t i = 0; i < count; ++i) {
        Effect::Node* link = readNodeRef(reader);
        Effect::Node* target = readNodeRef(reader);
        reader.check();
        if (link == nullptr)
            fail("invalid link node index");
        if (!link->isLink())
            fail("link given for non-link node");
        if (target == nullptr)
            fail("invalid linked node index");
        if (Effect::dependsOn(target, link, true))
            fail("link would create cycle");
        if (!link->setLink(target))
            fail("link failed");
    }
}

void ProjectLoader::readEffects() {
    DemoReader& reader = *reader_;
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    Effect::reserveForRecord(project_.effects_, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        reader.read(id);
        reader.check();
        if (id == 0 || reader.findObject(id) != nullptr)
            fail("effect index reused");
        auto effect = std::make_unique<EffectGroup>(&project_, "");
        try {
            effect->read(reader);
            reader.check();
            claimRoots(*effect);
        } catch (...) {
            // Every node is deleted from the list of created nodes; the effect must not.
            effect->releaseRoots();
            throw;
        }
        std::string name = effect->name();
        for (std::size_t repeats = 0; effectNames_.count(name) != 0; ++repeats) {
            if (repeats == maxNameRepeats)
                fail("effect name repeated too often");
            name += 'x';
        }
        effect->setName(name);
        effectNames_.insert(name);
        EffectGroup* added = effect.get();
        project_.effects_.push_back(std::move(effect));
        ids_->registerEffect(id, added);
    }
}

void ProjectLoader::initialise() {
    std::uint32_t initialised = 0;
    std::string text;
    const auto afterInit = [&](Effect::Node* node) {
        if (!progress_)
            return true;
        ++initialised;
        text = "init (";
        text += node->typeKey();
        text += ')';
        return progress_(text.c_str(),
                         static_cast<float>(initialised) / static_cast<float>(nodeCount_) * 0.2f +
                             0.8f);
    };
    for (const auto& effect : project_.effects_) {
        for (const auto& root : effect->roots()) {
            if (!initialiseGraph(root->node(), afterInit))
                throw Project::LoadInterrupted();
        }
    }
}

void ProjectLoader::keepUnplacedNodes() {
    // The graph walks cannot reach a node that no effect root owns; the project keeps it so that
    // it is deleted once, with the project.
    for (std::uint32_t position = 0; position < nodes_->size(); ++position) {
        if (!owned_[position])
            project_.unplacedNodes_.push_back(nodes_->node(position));
    }
}

void ProjectLoader::readChannels() {
    DemoReader& reader = *reader_;
    try {
        std::uint32_t count = 0;
        reader.read(count);
        reader.check();
        Effect::reserveForRecord(project_.channels_, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            project_.channels_.push_back(std::make_unique<MainChannel>());
            project_.channels_.back()->read(reader);
            reader.check();
        }
    } catch (const std::exception&) {
        partialAnimation_ = true;
    }
}

void ProjectLoader::openMusic(Kyen::FileSystem& fs) {
    if (project_.musicFile_.empty() || !project_.openMusic_)
        return;
    project_.musicOutput_ = project_.openMusicOutput(project_.musicFile_, fs);
    project_.musicPlayDamageReported_ = false;
    if (project_.musicOutput_ == nullptr)
        project_.musicFile_.clear();
}

void ProjectLoader::report(const char* text, float fraction) const {
    if (progress_ && !progress_(text, fraction))
        throw Project::LoadInterrupted();
}

void ProjectLoader::discardNodes() {
    for (auto& effect : project_.effects_)
        effect->releaseRoots();
    project_.effects_.clear();
    for (std::uint32_t position = 0; position < nodes_->size(); ++position)
        delete nodes_->node(position);
}

} // namespace Kyed
