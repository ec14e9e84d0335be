#pragma once
// A loaded production: the header values of a KYED project file, the effects (which own every
// node), the main channels that place the effects in time, the music, and the bit of run-time
// state that the player and the renderer keep here.
//
// load reads a project file in either encoding; save writes one. The editing operations keep the
// value ranges that written files follow.
//
// Main thread only (the progress function of load is called synchronously).

#include "player/project/music_output.h"
#include "player/project/ordered_node_set.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kyen {
class FileSystem;
}

namespace Kyed {

class EffectGroup;
class MainChannel;

namespace Effect {
class Node;
}

class Project {
public:
    // Loading problems after which the project is complete and usable.
    class Warning : public std::exception {};
    class PartialAnimation : public Warning {
    public:
        const char* what() const noexcept override;
    };
    class OrphanedNodes : public Warning {
    public:
        const char* what() const noexcept override;
    };
    // The progress function asked to stop loading.
    class LoadInterrupted : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    // (text, fraction) -> false to stop. An empty function reports nothing.
    using Progress = std::function<bool(const char* text, float fraction)>;

    using EffectList = std::vector<std::unique_ptr<EffectGroup>>;
    using ChannelList = std::vector<std::unique_ptr<MainChannel>>;

    // Defaults: 16:9, 300000 ms long, look-ahead 6000 ms, text format, no effects, no music. The
    // music is opened with openMusic; without one the project opens no music output and keeps only
    // the music's name (the build tools write projects that way).
    explicit Project(MusicOpener openMusic = {});
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    // Deactivates the active nodes, then deletes the effects (with their nodes), the channels and
    // the music output.
    ~Project();

    // Reads fileName through fs into a freshly constructed project. The music is opened through
    // fs as well, when allowMusic is set; a music file that cannot be opened leaves the project
    // without music. Throws std::runtime_error with the reason, LoadInterrupted, or (after a
    // complete load) PartialAnimation or OrphanedNodes.
    static void load(Project& project, const std::string& fileName, bool allowMusic,
                     Kyen::FileSystem& fs, const Progress& progress);

    // Writes the project to fileName through fs: format 1 the text encoding, any other value the
    // binary one. File names are stored relative to basePath, or when it is empty to the
    // directory of the project's file name (of fileName when the project has none). The
    // existing file is replaced only when the whole project was written. Throws
    // std::runtime_error("file open failed") or ("stream error"); on success the project's file
    // name and text format become fileName and format.
    static void save(Project& project, const std::string& fileName, int format,
                     const std::string& basePath, Kyen::FileSystem& fs);

    // ---- Effects. ----

    const EffectList& effects() const { return effects_; }
    // The first effect of that name; null when none (and for a null name).
    EffectGroup* findEffect(const std::string& name) const;
    EffectGroup* findEffect(const char* name) const;
    // The first effect whose graphs hold node (links not followed); null when none.
    EffectGroup* effectContaining(Effect::Node* node) const;
    // Takes ownership, sets the effect's project and appends it (null is ignored).
    void addEffect(EffectGroup* effect);
    // Removes the first occurrence and gives ownership back to the caller.
    void detachEffect(EffectGroup* effect);
    // Removes the first occurrence (if any) and deletes the effect.
    void deleteEffect(EffectGroup* effect);

    // ---- Channels. ----

    const ChannelList& channels() const { return channels_; }
    ChannelList& channels() { return channels_; }

    // ---- Paths. ----

    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }
    std::uint32_t textFormat() const { return textFormat_; }
    void setTextFormat(std::uint32_t format) { textFormat_ = format; }
    // The directory of fileName.
    std::string baseDirectory() const;
    std::string makeRelative(const std::string& path) const;
    std::string makeAbsolute(const std::string& path) const;

    // ---- Header values. ----

    std::uint32_t aspectWidth() const { return aspectWidth_; }
    std::uint32_t aspectHeight() const { return aspectHeight_; }
    // Changes both only when both are in 1..99.
    void setAspectRatio(std::uint32_t width, std::uint32_t height);
    std::uint32_t headerWordA() const { return headerWordA_; }
    std::uint32_t headerWordB() const { return headerWordB_; }
    // 0 is ignored.
    void setHeaderWordA(std::uint32_t value);
    void setHeaderWordB(std::uint32_t value);
    std::uint64_t headerOffset() const { return headerOffset_; }
    void setHeaderOffset(std::uint64_t value) { headerOffset_ = value; }
    std::uint64_t lengthMs() const { return lengthMs_; }
    // 0 becomes 1.
    void setLength(std::uint64_t ms) { lengthMs_ = ms == 0 ? 1 : ms; }
    // The renderer's preload look-ahead; 0 becomes 1.
    std::uint64_t headerSpan() const { return headerSpan_; }
    void setHeaderSpan(std::uint64_t ms) { headerSpan_ = ms == 0 ? 1 : ms; }
    std::uint64_t musicStartMs() const { return musicStartMs_; }
    void setMusicStart(std::uint64_t ms) { musicStartMs_ = ms; }

    // ---- Marked range (not stored in the file). ----

    std::uint64_t rangeStartMs() const { return rangeStartMs_; }
    std::uint64_t rangeEndMs() const { return rangeEndMs_; }
    void setRangeStart(std::uint64_t ms) { rangeStartMs_ = ms; }
    void setRangeEnd(std::uint64_t ms) { rangeEndMs_ = ms; }
    void setRange(std::uint64_t start, std::uint64_t end) {
        rangeStartMs_ = start;
        rangeEndMs_ = end;
    }
    bool hasRange() const { return rangeStartMs_ < rangeEndMs_; }

    // ---- Music. ----

    const std::string& musicFile() const { return musicFile_; }
    MusicOutput* musicOutput() const { return musicOutput_.get(); }
    // Opens name through fs and replaces the music; keeps the old music when the new file cannot
    // be opened (which is reported to the log). An empty name drops the music.
    void setMusic(const std::string& name, Kyen::FileSystem& fs);
    // Names what the music output found wrong with the music while it played, as damage found at
    // open is named ("<name>: damaged music: ..."), once. Asked on every frame: costs nothing until
    // something is found.
    void reportMusicDamageFoundInPlay();

    // ---- Run-time state of the player and the renderer. ----

    std::uint64_t currentTimeMs() const { return currentTimeMs_; }
    void setCurrentTime(std::uint64_t ms) { currentTimeMs_ = ms; }
    std::uint64_t evaluatedTimeMs() const { return evaluatedTimeMs_; }
    void setEvaluatedTime(std::uint64_t ms) { evaluatedTimeMs_ = ms; }
    // Nodes the renderer has activated (not owned), in the order it listed them.
    OrderedNodeSet& activeNodes() { return activeNodes_; }
    const OrderedNodeSet& activeNodes() const { return activeNodes_; }
    // Deactivates node and forgets it as active.
    void deactivateNode(Effect::Node* node);

    // Adds the files that the effects placed before the end need, and the music.
    void collectFiles(std::set<std::string>& files) const;
    // Calls visit with every node the effects placed in the production's span reach (links
    // followed), each once.
    void forEachPlacedNode(const std::function<void(Effect::Node*)>& visit) const;

private:
    friend class ProjectLoader;

    // Deletes the effects, the channels and the unplaced nodes.
    void clearContent();
    // The music output of name opened through fs, or null: without an opener, or when the file
    // cannot be opened, which is reported to the log as "<name>: <the reason>" (the picture then
    // plays without music).
    std::unique_ptr<MusicOutput> openMusicOutput(const std::string& name, Kyen::FileSystem& fs);

    EffectList effects_;
    ChannelList channels_;
    std::uint32_t aspectWidth_ = 16;
    std::uint32_t aspectHeight_ = 9;
    std::uint32_t headerWordA_ = 120;
    std::uint32_t headerWordB_ = 4;
    std::uint64_t headerOffset_ = 0;
    std::uint64_t lengthMs_ = 300000;
    std::uint64_t currentTimeMs_ = 0;
    std::uint64_t headerSpan_ = 6000;
    std::uint64_t musicStartMs_ = 0;
    std::uint64_t rangeStartMs_ = 0;
    std::uint64_t rangeEndMs_ = 0;
    std::string musicFile_;
    MusicOpener openMusic_;
    std::unique_ptr<MusicOutput> musicOutput_;
    bool musicPlayDamageReported_ = false; // of the current music output
    std::string fileName_;
    std::uint32_t textFormat_ = 1;
    std::uint64_t evaluatedTimeMs_ = 0;
    OrderedNodeSet activeNodes_;
    // Nodes of a loaded file that no effect root reaches: neither placed nor initialised, kept
    // alive (links may point at them) and deleted with the project, each graph once.
    std::vector<Effect::Node*> unplacedNodes_;
};

} // namespace Kyed
