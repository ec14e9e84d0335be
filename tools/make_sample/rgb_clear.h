#pragma once
// A part that several scenes of the sample production draw: a clear to a fixed colour.

#include <string>
#include <vector>

namespace Kyed::Effect {
class Node;
}

namespace SampleProduction {

class ProjectBuilder;

// An old "clear" of a constant "rgb" colour (red, green, blue), named name; its colour node is
// named name + " colour".
Kyed::Effect::Node* rgbClear(ProjectBuilder& build, const std::string& name,
                             const std::vector<float>& rgb);

} // namespace SampleProduction
