// What the first version of a watched folder reports while it loads: passed on to the sink in place
// as before (each text and warning, repeats too), and noted for the picture once each, the first
// few alone, until they are taken.

#include "player/watch/loop/first_version_log.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace first_version_log_test {

namespace {

using KyWatch::FirstVersionLog;
using Texts = std::vector<std::string>;

TEST(FirstVersionLog, PassesEveryTextOnAndNotesTheFirstFewOnce) {
    const struct {
        const char* what;
        Texts written;
        Texts noted;
    } cases[] = {
        {"none", {}, {}},
        {"a repeat noted once", {"a", "b", "a"}, {"a", "b"}},
        {"as many as the picture shows",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    static_assert(FirstVersionLog::maxTexts == 8, "the cases count on it");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedLogCapture passedOn;
        Texts noted;
        {
            FirstVersionLog log;
            for (const std::string& text : c.written)
                Kyed::logMessage(text);
            Kyed::logWarning("a warning");
            noted = log.take();
            // Those that come later are passed on alone.
            Kyed::logMessage("later");
            EXPECT_EQ(log.take(), Texts{}) << "noted after the take";
        }
        EXPECT_EQ(noted, c.noted);
        Texts written = c.written;
        written.push_back("later");
        EXPECT_EQ(passedOn.messages(), written);
        EXPECT_EQ(passedOn.warnings(), Texts{"a warning"});
        // Gone with the log: the sink before it receives the texts again.
        Kyed::logMessage("after");
        EXPECT_EQ(passedOn.messages().back(), "after");
    }
}

} // namespace

} // namespace first_version_log_test
