#pragma once
// Preparing a play while the loading screen shows. A software renderer and a GPU driver alike do
// much of their work for a program, a state combination, a target or a texture when it is first
// drawn with: compiling the program's variant for that state, allocating and uploading. Done
// during the play, that work stands a scene's first frame still for up to a second and more.
//
// So before the clock runs, the production is drawn off the clock into the current frame buffer,
// at the size and multisampling of the play, at a few times of every main time block: its start,
// its last instant and evenly spaced times between (at most prepareStepMs apart), so that each
// scene is drawn at its start, middle and end and an animation that changes what a frame draws (a
// blur's kernel size, a light's shadows) is met along its course. The player keeps every node's
// resources from then on, so that the play, and a seek either way, makes nothing anew.

#include <cstdint>
#include <functional>
#include <vector>

class Player;

namespace Kyed {
class Project;
}

// The longest span between two prepared times of a main time block.
constexpr std::uint64_t prepareStepMs = 1000;

// The times at which the production is drawn to prepare its play, in increasing order, each once:
// for every main time block of every channel its start, its last instant and times between at
// most prepareStepMs apart, all before the project's last instant (length - 1).
std::vector<std::uint64_t> preparationTimes(const Kyed::Project& project);

// Reports a fraction of the preparation done, from 0 to 1; false stops it.
using PreparationProgress = std::function<bool(float)>;

// Makes player keep its nodes' resources and draws its project at every preparation time into the
// current frame buffer and viewport (as Player::render), clearing the colour buffer to black after
// each, then waits for the GL to finish and moves the time back where it was. Calls progress (when
// given) after each frame. Answers false when progress stopped it (the time is put back then too).
// Exceptions from drawing pass on.
bool prepareFrames(Player& player, const PreparationProgress& progress);
