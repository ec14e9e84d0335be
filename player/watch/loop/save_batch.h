#pragma once
// When the maker's loop reloads, and for which files: the saves the folder's watch reports, of
// the files the production reads (or would read, were they there), gathered until the folder has
// been quiet for a moment (a tool that writes a file twice, or several files, saves them within a
// few milliseconds), and held while such a file is still being written, so that a save is read
// once it is closed, whole. Files the production does not read (an editor's temporary files,
// notes, a log another tool keeps writing) neither cause a reload nor hold one back. r asks for
// everything at once. Pure logic on times given, so that its rules are tested without a clock.

#include "player/watch/files/folder_watch.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace KyWatch {

// What one reload is for.
struct ReloadCause {
    bool everything = false;       // asked by r: everything is read again
    std::set<std::string> saved;   // the files saved ("." the whole folder, "dir/" a folder)
    std::set<std::string> removed; // the files removed
};

class SaveBatch {
public:
    using Time = std::chrono::steady_clock::time_point;
    // How long the folder stays quiet after a save before the saves so far are reloaded.
    static constexpr std::chrono::milliseconds settleTime{40};
    // The longest a save waits for the folder to be quiet, under saves that keep coming.
    static constexpr std::chrono::milliseconds longestWait{250};
    // The longest a reload waits for a file the production reads to be closed (a tool that keeps
    // one open is not waited for beyond that).
    static constexpr std::chrono::milliseconds longestHold{2000};

    // isRead tells whether the production reads a file (relative to the folder; "dir/" any file
    // below dir).
    explicit SaveBatch(std::function<bool(const std::string&)> isRead);

    // Adds the changes seen at now; of the files saved and removed only those the production
    // reads count ("." always does).
    void add(const FolderChanges& changes, Time now);
    // Forgets the saves and removals gathered so far.
    void drop();
    // Asks for everything to be read again at the next take.
    void askEverything() { everything_ = true; }
    // Whether a save of a file the production reads waits.
    bool pending() const { return !saved_.empty() || !removed_.empty(); }
    // Whether any of beingWritten is a file the production reads.
    bool readsAny(const std::set<std::string>& beingWritten) const;
    // The reload due at now, taken out of the batch, given the files being written; none while
    // the folder is not quiet yet or a file the production reads is being written (up to the
    // limits above).
    std::optional<ReloadCause> take(Time now, const std::set<std::string>& beingWritten);
    // When the reload waiting now falls due without a further change, given the files being
    // written (a loop that waits for events wakes then); none while nothing waits.
    std::optional<Time> dueBy(const std::set<std::string>& beingWritten) const;

private:
    std::function<bool(const std::string&)> isRead_;
    bool everything_ = false;
    std::set<std::string> saved_;
    std::set<std::string> removed_;
    Time first_{};
    Time last_{};
};

// The files of a reload named in one text: "a, b and c" ("." is "the folder"; a removed file is
// "a (removed)").
std::string namesOf(const std::set<std::string>& saved, const std::set<std::string>& removed = {});

} // namespace KyWatch
