#include "player/watch/loop/first_version_log.h"

#include <algorithm>
#include <utility>

namespace KyWatch {

FirstVersionLog::FirstVersionLog() : next_(Kyed::setLogSink(this)) {}

FirstVersionLog::~FirstVersionLog() {
    Kyed::setLogSink(next_);
}

void FirstVersionLog::write(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A node that retries a failed load says the same again: the text counts once.
        if (!taken_ && noted_.size() < maxTexts &&
            std::find(noted_.begin(), noted_.end(), text) == noted_.end())
            noted_.push_back(text);
    }
    if (next_ != nullptr)
        next_->write(text);
}

void FirstVersionLog::warn(const std::string& text) {
    if (next_ != nullptr)
        next_->warn(text);
}

std::vector<std::string> FirstVersionLog::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = true;
    return std::exchange(noted_, {});
}

} // namespace KyWatch
