/*
 * Checks that a scoped capture collects the logged texts in order while it lives and puts back the
 * previous sink when it ends, so captures can be nested.
 */
#include "base/log.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace log_test {

namespace {

using Texts = std::vector<std::string>;

TEST(LogCapture, RecordsTheTextsInOrder) {
    ScopedLogCapture capture;
    Kyed::logMessage("fbo: incomplete");
    Kyed::logMessage("");
    Kyed::logMessage("shaderbank: loadShader: x");
    EXPECT_EQ(capture.messages(), (Texts{"fbo: incomplete", "", "shaderbank: loadShader: x"}));
}

TEST(LogCapture, WithoutACaptureTextsGoNowhere) {
    {
        ScopedLogCapture ended;
        Kyed::logMessage("seen");
    }
    Kyed::logMessage("dropped"); // no sink: nothing happens
    // The call hands back the sink it replaces; null shows that the ended capture left none
    // installed.
    EXPECT_EQ(Kyed::setLogSink(nullptr), nullptr);
}

TEST(LogCapture, CapturesNestAndRestoreTheOuterOne) {
    ScopedLogCapture outer;
    Kyed::logMessage("a");
    {
        ScopedLogCapture inner;
        Kyed::logMessage("b");
        EXPECT_EQ(inner.messages(), Texts{"b"});
    }
    // The inner capture is gone, so this reaches the outer one, which never saw "b".
    Kyed::logMessage("c");
    EXPECT_EQ(outer.messages(), (Texts{"a", "c"}));
}

} // namespace

} // namespace log_test
