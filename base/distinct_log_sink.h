#pragma once
// A LogSink for the people who run a program: each distinct text written once to a stream, every
// line of it after the program's name ("player: <line>"). A text reported again (a node that
// retries a failed load, a link that fails on every frame, several nodes sharing one damaged file)
// adds nothing. Bytes a terminal would act on are written as "\xNN" (printableName), since texts
// may quote damaged files. Memory stays bounded: once the remembered texts reach a count or a
// size, one notice says so and new texts are dropped.

#include "base/log.h"

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Kyed {

class DistinctLogSink : public LogSink {
public:
    static constexpr std::size_t defaultTextLimit = 1024;
    static constexpr std::size_t defaultByteLimit = std::size_t(1) << 20;

    DistinctLogSink(std::string programName, std::ostream& out,
                    std::size_t textLimit = defaultTextLimit,
                    std::size_t byteLimit = defaultByteLimit);

    // Writes text's lines unless the same text came before; safe from any thread.
    void write(const std::string& text) override;

private:
    const std::string programName_;
    std::ostream& out_;
    const std::size_t textLimit_;
    const std::size_t byteLimit_;
    std::mutex mutex_;
    std::unordered_set<std::string> seen_;
    std::size_t seenBytes_ = 0;
    bool full_ = false;
};

// The lines of text as the sink writes them: each line that is not blank as programName, ": ",
// the line with its non-printable bytes escaped, and a line feed; line ends (LF, CR LF) split it.
// Nothing for a text without a visible line.
std::string diagnosticLines(const std::string& programName, std::string_view text);

// The name a program was started by: the last component of argv0, or fallback when that is
// empty or there is no argv0.
std::string programName(const char* argv0, const char* fallback);

} // namespace Kyed
