#pragma once
// A perspective view of the sample's scenes: "sg-perspex" (near plane 0.1, far plane 20) looking
// through a camera some units back ("matrix.apply" of a "matrix.xlate") and turned about the
// vertical axis ("matrix.apply" of a "matrix.rotate.y" whose angle the scene animates). Its nodes
// are named after the scene.

#include <string>

namespace Kyed::Effect {
class Node;
}

namespace SampleProduction {

class ProjectBuilder;

struct TurningView {
    Kyed::Effect::Node* view;    // to be drawn by the scene's sequence
    Kyed::Effect::Node* turning; // the "matrix.rotate.y"
    Kyed::Effect::Node* inner;   // the inner "matrix.apply", whose scene input takes what is seen
};

// With an elevation (degrees), the camera also looks down on what it sees from that far above its
// horizontal plane ("matrix.apply" of a "matrix.rotate.x" between the distance and the turn).
TurningView turningView(ProjectBuilder& build, const std::string& scene, float fovy,
                        float distance, float elevation = 0);

// A "matrix.apply" of a "matrix.rotate.x" of -90 degrees (named scene + " upright" and scene +
// " stand") in the view's inner scene input, for what lies in its x-y plane with z up: it stands on
// the view's ground. Its scene input takes what is seen.
Kyed::Effect::Node* standUpright(ProjectBuilder& build, const TurningView& view,
                                 const std::string& scene);

// The "sg-perspex" of such a view alone (near plane 0.1, far plane 20), named scene + " view",
// its scene input left for the caller.
Kyed::Effect::Node* perspectiveView(ProjectBuilder& build, const std::string& scene, float fovy);

} // namespace SampleProduction
