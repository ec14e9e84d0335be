#pragma once
// The demo's load as the loading bar shows it: reading the project fills the bar's first
// readingShareOfLoad, preparing its play (player/frame_preparation.h) the rest.

#include "player/frame_preparation.h"
#include "player/project/project.h"

// What reading the project takes of the whole load, roughly, on a software renderer.
constexpr float readingShareOfLoad = 0.25f;

// progress scaled to the reading's share of the bar; empty when progress is.
Kyed::Project::Progress readingProgress(const Kyed::Project::Progress& progress);
// progress, the node name left empty, from the reading's share of the bar to its end; empty when
// progress is.
PreparationProgress preparingProgress(const Kyed::Project::Progress& progress);
