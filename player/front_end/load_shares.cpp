/*
 * Maps two successive stages onto one bar by wrapping the caller's callback, whose answer is
 * handed back unchanged so that false still stops either stage.
 */
#include "player/front_end/load_shares.h"

Kyed::Project::Progress readingProgress(const Kyed::Project::Progress& progress) {
    if (!progress)
        return {};
    return [progress](const char* name, float fraction) {
        return progress(name, fraction * readingShareOfLoad);
    };
}

PreparationProgress preparingProgress(const Kyed::Project::Progress& progress) {
    if (!progress)
        return {};
    return [progress](float fraction) {
        // Half the preparation shows as 0.25 + 0.5 * 0.75 = 0.625.
        return progress("", readingShareOfLoad + fraction * (1.0f - readingShareOfLoad));
    };
}
