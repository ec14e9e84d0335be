/*
 * Passes diagnostic texts to one process-wide sink, held as a bare atomic pointer that is not
 * deleted here, so the installer must keep the sink alive while it is in place.
 */
#include "base/log.h"

#include <atomic>

namespace Kyed {

namespace {

std::atomic<LogSink*> installedSink{nullptr};

} // namespace

void logMessage(const std::string& text) {
    if (LogSink* sink = installedSink.load(std::memory_order_acquire))
        sink->write(text);
}

void logWarning(const std::string& text) {
    if (LogSink* sink = installedSink.load(std::memory_order_acquire))
        sink->warn(text);
}

LogSink* setLogSink(LogSink* sink) {
    // The release half makes the sink's earlier set-up visible to threads that load the pointer
    // with acquire.
    return installedSink.exchange(sink, std::memory_order_acq_rel);
}

} // namespace Kyed
