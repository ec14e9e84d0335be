/*
 * Joins the parts of a split render into one file through joinParts, prints one line about the
 * result and turns it into an exit status.
 */
#include "player/linux/capture/run_join.h"

#include "base/text.h"
#include "player/capture/capture_join.h"

#include <signal.h>

#include <exception>

int runJoin(const PlayerOptions& options, std::ostream& messages) {
    // A writer whose reader has gone (ffmpeg failing) gets an error to report, not the signal.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        const Kyed::JoinedRender joined =
            Kyed::joinParts({options.joinFile, options.joinParts, options.overwrite});
        const std::string elsewhere =
            joined.finished.elsewhere.empty() ? "" : "; " + joined.finished.elsewhere;
        messages << "join: " << joined.parts << " parts, " << joined.frames << " frames written to "
                 << printableName(joined.finished.place) << elsewhere << "\n";
        // A finished join still answers 1 when elsewhere holds text, the same rule that
        // finishCapture keeps for a capture.
        return joined.finished.elsewhere.empty() ? 0 : 1;
    } catch (const std::exception& failure) {
        messages << "join refused: " << failure.what() << "\n";
    }
    return 1;
}
