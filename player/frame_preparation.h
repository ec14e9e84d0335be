#pragma once
// Preparing a play while the loading screen shows. A software renderer and a GPU driver alike do
// much of their work for a program, a state combination, a target or a texture when it is first
// drawn with: compiling the program's variant for that state, allocating and uploading. Done
// during the play, that work stands a scene's first frame still for up to a second and more.
//
// So before the clock runs, the production is drawn off the clock into the current frame buffer
// (its multisampling the play's), in two passes. First in a small corner of the viewport
// (preparationCorner), every smallStepMs of every main time block: a program's variants do not
// hang on the size drawn, only on whether a texture's sides are powers of two. Between two of
// those frames every millisecond is evaluated without drawing (RenderStatics::preparing is set
// meanwhile), and where a node meets what no prepared frame has drawn yet (a blur's kernel size
// on a beat between two of them) and asks for it, that millisecond is drawn at the play's size
// (RenderStatics::requestPreparedFrame). Then at the play's size, at each time whose corner frame
// allocated storage (Ky::storageAllocations), so that every target that follows the frame's size
// is made at that size, and in nothing else: from the last such time back to the first, so that
// what the play meets first was drawn last. The player keeps every node's resources from then on,
// so that the play, and a seek either way, makes nothing anew.

#include <cstdint>
#include <functional>
#include <vector>

class Player;

namespace Kyed {
class Project;
}

// The longest span between two times of a main time block drawn small.
constexpr std::uint64_t smallStepMs = 1000;
// The corner drawn in first is at most this wide.
constexpr std::int32_t smallWidth = 80;

// The corner of a viewport of width x height drawn in first: both halved alike until the width is
// at most smallWidth (at least 1 each), and a side that comes out a power of two made one longer
// when the viewport's side is not one. A software renderer builds a texture's sampling code for
// whether its sides are powers of two: a corner whose targets (and their halves) agree with the
// play's on that meets the very code the play will draw with, and no code the play never uses.
struct CornerSize {
    std::int32_t width;
    std::int32_t height;
};
CornerSize preparationCorner(std::int32_t width, std::int32_t height);

// Times at which to draw the production, in increasing order, each once: for every main time
// block of every channel its start, its last instant and times between at most stepMs apart (none
// for a stepMs of 0), all before the project's last instant (length - 1).
std::vector<std::uint64_t> preparationTimes(const Kyed::Project& project, std::uint64_t stepMs);

// Reports a fraction of the preparation done, from 0 to 1; false stops it.
using PreparationProgress = std::function<bool(float)>;

// Who draws a preparation. The player draws both passes, the corner's from the first block to the
// last. A helper (another process, on a context of its own at the play's size and multisampling)
// draws the corner pass alone, from the last block back to the first, at the same time: a driver
// keeps the code it builds for a program and a state in its disk cache (Mesa's does), where the
// player finds it when it meets that program and state. The two build from either end and meet.
enum class PreparationRole { Player, Helper };

// Makes player keep its nodes' resources and draws its project as above (as role draws it) into
// the current frame buffer (as Player::render: letterboxed), clearing the colour buffer to black
// after each frame, then waits for the GL to finish and puts the time and the viewport back. Calls
// progress (when given) after each frame. Answers false when progress stopped it (the time and the
// viewport are put back then too). Exceptions from drawing pass on.
bool prepareFrames(Player& player, const PreparationProgress& progress,
                   PreparationRole role = PreparationRole::Player);

// The player's preparation beside a helper: prepareFrames as the player, then helperDone (whether
// the preparation ended or was stopped). The helper draws from the end for as long as the player
// prepares: ended sooner, it would have drawn little of what the player meets last.
bool prepareFramesBesideHelper(Player& player, const PreparationProgress& progress,
                               const std::function<void()>& helperDone);
