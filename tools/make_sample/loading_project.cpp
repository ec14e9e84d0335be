// The loading screen: a clear to black and a thin bar in the middle, filled by a linear curve
// from 0 at time 0 to 1 at the last millisecond that the loading screen seeks to.

#include "tools/make_sample/node_slots.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/sample_projects.h"

#include "player/project.h"

namespace SampleProduction {

void buildLoadingProject(Kyed::Project& project) {
    project.setAspectRatio(16, 9);
    project.setLength(loadingLengthMs);
    project.setMusicStart(0);

    ProjectBuilder build(project);
    Node* screen = build.node("draw-seq", "loading screen");
    Node* black = build.node("clear", "black"); // no colour source: opaque black
    Node* bar = build.node("progress.simple", "loading bar");
    build.connect(screen, Slots::sequenceInput, black);
    build.connect(screen, Slots::sequenceInput, bar);

    build.setVector(bar, Slots::Progress::halfSize, {0.6f, 0.025f});
    build.setFloat(bar, Slots::Progress::inset, 0.3f);
    build.setHsv(bar, Slots::Progress::outline, {0, 0, 0.5f});
    build.setHsv(bar, Slots::Progress::fill, {0, 0, 0.9f});

    Kyed::EffectGroup* loading = build.effect("loading", screen, screen);
    Kyed::MainTimeBlock& placed =
        build.place(build.channel("loading"), loading, 0, loadingLengthMs);
    build.animate(placed, bar, Slots::Progress::fraction, {0, loadingLengthMs}, Curve::Linear,
                  {{0, {0}}, {loadingLengthMs - 1, {1}}});
    build.finish();
}

} // namespace SampleProduction
