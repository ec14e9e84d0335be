#pragma once
// What the production reports while a new version of it is read and first drawn: a LogSink put in
// front of the one in place, which holds the texts during a reload (the reasons a version is
// refused, said by the reload itself) and passes every other text on as before. In place from its
// construction to its destruction; made and destroyed on the main thread while no other thread
// reports.

#include "base/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace KyWatch {

class ReloadLog : public Kyed::LogSink {
public:
    ReloadLog();
    ~ReloadLog() override;
    ReloadLog(const ReloadLog&) = delete;
    ReloadLog& operator=(const ReloadLog&) = delete;

    void write(const std::string& text) override;
    // Held too while holding, apart from the texts (warnings do not refuse a version); passed on
    // otherwise.
    void warn(const std::string& text) override;

    // From now on the texts and warnings are held, not passed on.
    void startHolding();
    // Stops holding and hands over the texts held, in order, each once.
    std::vector<std::string> stopHolding();
    // The warnings held by the last holding, in order, each once (taken out).
    std::vector<std::string> takeWarnings();

private:
    Kyed::LogSink* next_;
    std::mutex mutex_;
    bool holding_ = false;
    std::vector<std::string> held_;
    std::vector<std::string> warnings_;
};

} // namespace KyWatch
