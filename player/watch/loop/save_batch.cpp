#include "player/watch/loop/save_batch.h"

#include "base/text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace KyWatch {

SaveBatch::SaveBatch(std::function<bool(const std::string&)> isRead) : isRead_(std::move(isRead)) {}

bool SaveBatch::readsAny(const std::set<std::string>& beingWritten) const {
    for (const std::string& file : beingWritten) {
        if (isRead_(file))
            return true;
    }
    return false;
}

void SaveBatch::add(const FolderChanges& changes, Time now) {
    const bool waited = pending();
    bool counted = false;
    for (const std::string& file : changes.saved) {
        if (file == "." || isRead_(file)) {
            removed_.erase(file);
            saved_.insert(file);
            counted = true;
        }
    }
    for (const std::string& file : changes.removed) {
        // A file saved again after its removal (an editor that renames the old one away) stays
        // saved; one removed after its save is removed.
        if (isRead_(file) && changes.saved.count(file) == 0) {
            saved_.erase(file);
            removed_.insert(file);
            counted = true;
        }
    }
    if (!counted)
        return;
    // The whole folder saved (made again, or changes lost to a full queue) is read again as a
    // whole: it covers every file saved or removed with it, before or after, in one name.
    if (saved_.count(".") != 0) {
        saved_ = {"."};
        removed_.clear();
    }
    if (!waited)
        first_ = now;
    last_ = now;
}

void SaveBatch::drop() {
    saved_.clear();
    removed_.clear();
}

std::optional<ReloadCause> SaveBatch::take(Time now, const std::set<std::string>& beingWritten) {
    if (!everything_) {
        if (!pending())
            return std::nullopt;
        const bool quiet = now - last_ >= settleTime || now - first_ >= longestWait;
        const bool written = readsAny(beingWritten) && now - first_ < longestHold;
        if (!quiet || written)
            return std::nullopt;
    }
    ReloadCause cause;
    cause.everything = std::exchange(everything_, false);
    cause.saved = std::exchange(saved_, {});
    cause.removed = std::exchange(removed_, {});
    return cause;
}

std::optional<SaveBatch::Time> SaveBatch::dueBy(const std::set<std::string>& beingWritten) const {
    if (everything_)
        return Time{};
    if (!pending())
        return std::nullopt;
    if (readsAny(beingWritten))
        return first_ + longestHold;
    return std::min(last_ + settleTime, first_ + longestWait);
}

std::string namesOf(const std::set<std::string>& saved, const std::set<std::string>& removed) {
    std::vector<std::string> names;
    for (const std::string& file : saved)
        names.push_back(file == "." ? std::string("the folder") : printableName(file));
    for (const std::string& file : removed)
        names.push_back(printableName(file) + " (removed)");
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += names[i];
        text += i + 2 < names.size() ? ", " : i + 2 == names.size() ? " and " : "";
    }
    return text;
}

} // namespace KyWatch
