/*
 * Drops repeated diagnostics and prefixes the lines of new ones. write compares the raw text with
 * those remembered, and only a new one goes through diagnosticLines to the stream. One mutex
 * covers the memory, the limits and the output, so texts from several threads do not mix.
 */
#include "base/distinct_log_sink.h"

#include "base/text.h"

#include <cstring>
#include <utility>

namespace Kyed {

namespace {

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

DistinctLogSink::DistinctLogSink(std::string programName, std::ostream& out, std::size_t textLimit,
                                 std::size_t byteLimit)
    : programName_(std::move(programName)), out_(out), textLimit_(textLimit),
      byteLimit_(byteLimit) {}

void DistinctLogSink::write(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (full_ || seen_.count(text) != 0)
        return;
    // Tested before the insertion, so a limit of 1024 admits 1024 texts and the next new one
    // brings the notice. full_ then stays set, so even a short text that would still fit is
    // dropped.
    if (seen_.size() >= textLimit_ || seenBytes_ + text.size() > byteLimit_) {
        full_ = true;
        out_ << programName_ << ": further diagnostics are not shown\n" << std::flush;
        return;
    }
    // Remembered even when no line of it is visible, so blank texts count toward the limits too.
    seen_.insert(text);
    seenBytes_ += text.size();
    const std::string lines = diagnosticLines(programName_, text);
    if (!lines.empty())
        out_ << lines << std::flush;
}

std::string diagnosticLines(const std::string& programName, std::string_view text) {
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a line feed end is npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (isBlank(line))
            continue;
        lines += programName;
        lines += ": ";
        lines += printableName(line);
        lines += '\n';
    }
    return lines;
}

std::string programName(const char* argv0, const char* fallback) {
    const char* name = argv0 != nullptr ? argv0 : "";
    // "/usr/bin/player" gives "player"; "bin/" leaves an empty name, so the fallback is used.
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    return *name != '\0' ? std::string(name) : std::string(fallback);
}

} // namespace Kyed
