#include "player/audio/pages/granule_evidence.h"

#include <algorithm>

namespace Kyed {

void GranuleEvidence::add(const ogg_page& page, std::uint64_t offset) {
    const long number = ogg_page_pageno(&page);
    follows_ = lastPage_ && number == *lastPage_ + 1;
    lost_ = lastPage_ ? std::max<std::int64_t>(0, std::int64_t{number} - *lastPage_ - 1) : 0;
    lastPage_ = number;

    // The packets the page begins and ends: a lacing value below 255 ends a packet, and the next
    // segment begins one (the first segment only when the page does not go on with a packet).
    const int segments = page.header[26];
    const unsigned char* lacing = page.header + 27;
    bool begins = ogg_page_continued(&page) == 0;
    long at = 0;
    const std::uint64_t undecodableBefore = found_.undecodablePackets;
    for (int i = 0; i < segments; ++i) {
        if (begins && packets_++ >= 3 && lacing[i] > 0 && at < page.body_len &&
            (page.body[at] & 1) != 0) {
            ++found_.undecodablePackets;
        }
        begins = lacing[i] < 255;
        at += lacing[i];
    }
    if (found_.undecodablePackets != undecodableBefore &&
        found_.pagesWithUndecodablePackets.size() < maxPagesTold) {
        found_.pagesWithUndecodablePackets.push_back(offset);
    }

    const std::int64_t granule = ogg_page_granulepos(&page);
    const int ended = ogg_page_packets(&page);
    if (ended > 0 && packets_ > 3) {
        ++pagesEnding_;
        pagesSilent_ += granule == 0 || granule == -1 ? 1 : 0;
    }
    const std::uint64_t pageEnd = offset + std::uint64_t(page.header_len + page.body_len);
    if (!believed_) {
        // Packets the decoder drops before the first granule position leave its count of the
        // samples before it short: the stream's first sample cannot be told from them either.
        found_.startLost = found_.startLost || lost_ > 0 || found_.undecodablePackets > 0;
        if (granule != 0 && granule != -1) {
            // The first page of audio: any granule position, the music may start anywhere.
            believed_ = GranuleRoom{granule};
            afterBelieved_ = pageEnd;
            found_.endBelievable = granule > 0;
            found_.contradicting += granule > 0 ? 0 : 1;
        }
        return;
    }
    believed_->pass(lost_, ended);
    if (granule == -1) {
        return; // no packet ends on the page
    }
    found_.endBelievable = believed_->agrees(granule);
    if (found_.endBelievable) {
        found_.lastCount = {afterBelieved_, believed_->granule};
        afterBelieved_ = pageEnd;
        believed_->believe(granule);
    } else {
        ++found_.contradicting;
    }
}

StreamGranules GranuleEvidence::found(std::uint64_t countedBack) const {
    StreamGranules granules = found_;
    granules.pagesCountedBack = countedBack;
    const std::uint64_t silent = pagesSilent_ - std::min(pagesSilent_, countedBack);
    granules.sayNothing = 2 * silent > pagesEnding_;
    return granules;
}

} // namespace Kyed
