#pragma once
// A start-up step that failed: its text is the message the user is shown.

#include <stdexcept>
#include <string>

class StartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stage text, separator and the exception's text for a standard exception, the bare stage text
// for anything else. Call it inside a catch block. The Linux front end separates with ":\n"; the
// Windows front end does too, except after its load stage (": ").
StartupFailure failureOfCurrentException(const std::string& stage, const char* separator = ":\n");
