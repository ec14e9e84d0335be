/*
 * Joins the faults flagged by a walk over the pages into one message, in a fixed order whichever
 * was met first.
 */
#include "player/audio/pages/ogg_page_findings.h"

namespace Kyed {

std::string OggPageFindings::damage() const {
    std::string found;
    // The comma goes before every text but the first, so none leads or trails the list.
    const auto add = [&](const char* text) {
        found += (found.empty() ? "" : ", ") + std::string(text);
    };
    if (pagesLost) {
        add("pages lost or out of order"); // a damaged page is also stray bytes: told once
    } else if (strayBytes) {
        add("bytes that are not Ogg pages");
    }
    if (cutShort) {
        add("cut short");
    }
    if (granulesContradict) {
        add("sample numbers that contradict the pages around them");
    }
    if (granulesSayNothing) {
        add("no sample numbers: timed by its samples");
    }
    if (packetsUndecodable) {
        add("packets that cannot be decoded");
    }
    if (strayPagesDropped) {
        add("stray pages dropped");
    }
    // With strayBytes and cutShort set this gives "damaged music: bytes that are not Ogg pages,
    // cut short".
    return found.empty() ? found : "damaged music: " + found;
}

} // namespace Kyed
