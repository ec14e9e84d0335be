#pragma once
// Test support: records the texts given to Kyed::logMessage, and apart those given to
// Kyed::logWarning, until the end of the scope, then puts back the sink that was there. Captures
// nest: the innermost one receives the texts.

#include "base/log.h"

#include <mutex>
#include <string>
#include <vector>

class ScopedLogCapture : public Kyed::LogSink {
public:
    ScopedLogCapture() : previous_(Kyed::setLogSink(this)) {}
    ~ScopedLogCapture() override { Kyed::setLogSink(previous_); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    // The texts received so far, in order.
    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

    // The warnings received so far, in order.
    std::vector<std::string> warnings() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return warnings_;
    }

    void write(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
    }

    void warn(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        warnings_.push_back(text);
    }

private:
    Kyed::LogSink* previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::string> warnings_;
};
