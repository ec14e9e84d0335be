// The Linux player: plays the production in data.ky from the current directory.

#include "base/distinct_log_sink.h"
#include "player/linux/program/error_report.h"
#include "player/linux/program/run_player.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    // Assets that fail to load (a damaged model, a shader that does not compile, a picture that
    // does not decode) are reported on standard error, each once, instead of leaving a scene
    // silently incomplete. The sink outlives every thread that may report: it is in place before
    // any starts and is destroyed after main, when those made since then are gone.
    static Kyed::DistinctLogSink diagnostics(
        Kyed::programName(argc > 0 ? argv[0] : nullptr, "player"), std::cerr);
    Kyed::setLogSink(&diagnostics);
    std::string errorText;
    const int result = runPlayer(argc, argv, errorText);
    // A signal that ends the program while the box waits ends it with the same status.
    if (result != 0 && !errorText.empty())
        reportError(errorText);
    return result;
}
