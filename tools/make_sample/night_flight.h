#pragma once
// The sample production's camera flight over the night sky: a model file holding one animated
// camera, which circles a third of the way round the cloud of sparks at the origin (y up) while it
// rises, closes in and looks down at it, over 180 frames at 30 frames a second. Written by
// make-sample-production beside the creature; the night scene looks through it.

#include "effect/kym/file/kym_writer.h"

#include <string>

namespace SampleProduction {

// The flight's name in the archive, relative to the project's directory.
constexpr const char* nightFlightFile = "models/night-flight.kym";

// The whole .kym file in the encoding.
std::string buildNightFlight(Kyed::Effect::Kym::KymEncoding encoding);

} // namespace SampleProduction
