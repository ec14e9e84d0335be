/*
 * Holds or forwards what is logged, as one flag under the mutex decides. The constructor puts the
 * object in front of the sink in place and the destructor puts that one back, so sinks must go in
 * the reverse order of their setting. A reload calls startHolding, then stopHolding and
 * takeWarnings.
 */
#include "player/watch/reload/reload_log.h"

#include <algorithm>
#include <utility>

namespace KyWatch {

ReloadLog::ReloadLog() : next_(Kyed::setLogSink(this)) {}

ReloadLog::~ReloadLog() {
    Kyed::setLogSink(next_);
}

void ReloadLog::write(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (holding_) {
            // A node that retries a failed load says the same again: the reason counts once.
            if (std::find(held_.begin(), held_.end(), text) == held_.end())
                held_.push_back(text);
            return;
        }
    }
    // Passed on after the lock is released, so the next sink does not run under this mutex.
    if (next_ != nullptr)
        next_->write(text);
}

void ReloadLog::warn(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (holding_) {
            if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end())
                warnings_.push_back(text);
            return;
        }
    }
    if (next_ != nullptr)
        next_->warn(text);
}

void ReloadLog::startHolding() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
    held_.clear();
    warnings_.clear();
}

// The warnings stay held after stopHolding, until they are taken here or the next startHolding
// clears them.
std::vector<std::string> ReloadLog::takeWarnings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(warnings_, {});
}

std::vector<std::string> ReloadLog::stopHolding() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    return std::exchange(held_, {});
}

} // namespace KyWatch
