#pragma once

#include <string>

namespace Kyed {

// The sink of diagnostic texts (exceptions that nodes catch while they load resources, the
// shader bank's messages). The text is dropped unless a LogSink is installed: the Linux player
// installs one that writes each distinct text once to standard error (DistinctLogSink), the
// Windows player, which has no console, none; tests install their own to check what was reported.
void logMessage(const std::string& text);

// A text that tells of something likely wrong that keeps nothing from working (a uniform the
// project sets that its shader does not have): dropped unless the sink installed takes warnings.
// The watch's reload log does, and says them beside the reload; a plain play says nothing.
void logWarning(const std::string& text);

// A receiver of the texts given to logMessage (and logWarning).
class LogSink {
public:
    virtual ~LogSink() = default;
    // Called with each text; may be called from any thread that logs.
    virtual void write(const std::string& text) = 0;
    // Called with each warning; drops it unless the sink takes warnings.
    virtual void warn(const std::string& text) { static_cast<void>(text); }
};

// Makes sink (null: none) the receiver of logMessage and returns the one it replaces. Replace
// sinks on one thread, and only while no other thread logs; logMessage itself may run on any
// thread while the sink stays in place.
LogSink* setLogSink(LogSink* sink);

} // namespace Kyed
