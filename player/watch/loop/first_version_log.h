#pragma once
// What the production reports while the first version of a watched folder loads and is prepared
// (a shader that does not compile, a picture that does not decode): a LogSink put in front of the
// one in place that passes every text on as before and notes the first few distinct ones, so that
// the maker's loop shows them over the picture (MakerLoop::showFirstVersionReports) as it shows a
// refused version's reasons; the texts that come later are passed on alone. In place from its
// construction to its destruction; made and destroyed on the main thread while no other thread
// reports.

#include "base/log.h"
#include "player/watch/overlay/refusal_overlay.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace KyWatch {

class FirstVersionLog : public Kyed::LogSink {
public:
    // The most texts noted: the overlay shows no more lines than that.
    static constexpr std::size_t maxTexts = RefusalOverlay::maxLines;

    FirstVersionLog();
    ~FirstVersionLog() override;
    FirstVersionLog(const FirstVersionLog&) = delete;
    FirstVersionLog& operator=(const FirstVersionLog&) = delete;

    void write(const std::string& text) override;
    void warn(const std::string& text) override;

    // The texts noted so far, in order, each once (taken out); none are noted after the first
    // take.
    std::vector<std::string> take();

private:
    Kyed::LogSink* next_;
    std::mutex mutex_;
    std::vector<std::string> noted_;
    bool taken_ = false;
};

} // namespace KyWatch
