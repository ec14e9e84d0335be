// The loading screen: a clear to black and a thin bar in the middle, filled by a linear curve
// from 0 at time 0 to 1 at the last millisecond that the loading screen seeks to.

#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/sample_projects.h"

#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "player/project/project.h"

namespace SampleProduction {

using Kyed::Effect::SeqNodeSlots;
using Kyed::Effect::SimpleProgressNodeSlots;

void buildLoadingProject(Kyed::Project& project) {
    project.setAspectRatio(16, 9);
    project.setLength(loadingLengthMs);
    project.setMusicStart(0);

    ProjectBuilder build(project);
    Node* screen = build.node("draw-seq", "loading screen");
    Node* black = build.node("clear", "black"); // no colour source: opaque black
    Node* bar = build.node("progress.simple", "loading bar");
    build.connect(screen, SeqNodeSlots::sequence, black);
    build.connect(screen, SeqNodeSlots::sequence, bar);

    build.setVector(bar, SimpleProgressNodeSlots::halfSize, {0.6f, 0.025f});
    build.setFloat(bar, SimpleProgressNodeSlots::inset, 0.3f);
    build.setHsv(bar, SimpleProgressNodeSlots::outline, {0, 0, 0.5f});
    build.setHsv(bar, SimpleProgressNodeSlots::fill, {0, 0, 0.9f});

    Kyed::EffectGroup* loading = build.effect("loading", screen, screen);
    Kyed::MainTimeBlock& placed =
        build.place(build.channel("loading"), loading, 0, loadingLengthMs);
    build.animate(placed, bar, SimpleProgressNodeSlots::fraction, {0, loadingLengthMs},
                  Curve::Linear, {{0, {0}}, {loadingLengthMs - 1, {1}}});
    build.finish();
}

} // namespace SampleProduction
