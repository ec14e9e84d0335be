// The bundled sample production end to end: the built player plays the built data.ky on a virtual
// display of its own. Once the production shows, the test pauses it and seeks back to 0, then
// seeks forward with the arrow keys to each time of the table below and checks that time's rows
// on screenshots. A paused player shows exactly the time it was moved to, so no row depends on
// how fast the machine runs.
//
// A new scene adds its rows to the table, one line each: a time that is a multiple of the 2 s
// seek step, a description, and a box of the 640 x 360 frame with what it shows there. Every time
// also checks the overlay's song progress bar, filled up to that time and no further, so a row is
// only ever passed on the frame of its own time, never on one shown on the way there. A failed
// time saves its last screenshot as a PPM image in the working directory.
//
// A second test plays the sample packed again with a damaged model and a damaged shader stage:
// each is reported once on standard error, and the rest plays on to the end. A third decodes the
// sample's music as the integer decoder alone decodes it.

#include "base/direct_file_system.h"
#include "player/audio/decoding/vorbis_decoder.h"
#include "player/front_end/player_keys.h"
#include "tests/player/audio/tremor_reference.h"
#include "tests/player/linux/program/program_test_support.h"
#include "tests/player/linux/program/screen_reader.h"
#include "tests/player/linux/program/screen_rows.h"
#include "tests/player/linux/program/window_manager.h"
#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"
#include "tools/make_sample/sample_projects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sample_production_test {

namespace {

using namespace FrontEndTest;
using KeyboardSeeks::arrowStepMs;
using KeyboardSeeks::pageStepMs;
using KeyboardSeeks::upDownStepMs;
using SampleProduction::sampleLengthMs;

constexpr int frameWidth = 640;
constexpr int frameHeight = 360;

// Colours of the production, as the frame shows them.
const Colour black{0, 0, 0};
const Colour stripFill[3] = {{249, 189, 120}, {249, 209, 120}, {249, 229, 120}};
const Colour stripLine[3] = {{159, 116, 64}, {159, 132, 64}, {159, 145, 64}};
const Colour meterFill[4] = {{249, 145, 145}, {249, 226, 145}, {145, 249, 248}, {206, 145, 248}};
const Colour meterLine{237, 237, 237};
const Colour songLine{202, 202, 202};
const Colour songFill{249, 249, 248};
const Colour white{255, 255, 255};
const Colour noiseBackdrop{38, 48, 79};
const Colour knotBackdrop{69, 48, 89};
// Right of the knot, on the spinning fan's blades near the end of their reach (180 pixels from the
// centre), and just beyond it.
const Box knotFanInside{484, 176, 8, 8};
const Box knotFanOutside{520, 174, 12, 12};

// Places in the frame. Strip k is a line around its fill; meter k a frame around a fill inset by
// three pixels. The song bar's fill runs from songFillLeft over songFillWidth pixels on rows
// 340-343: the sample draws it at (0, -0.9), half size 0.5 x 0.015, inset 0.35 of the half height,
// in units of 180 pixels from the frame's centre.
const Box sky{0, 0, 640, 240};
const Box aboveMeters{0, 0, 640, 180};
constexpr Box strip(int k) {
    return {49, 257 + 18 * k, 541, 8};
}
constexpr Box stripInside(int k) {
    return {50, 258 + 18 * k, 539, 6};
}
constexpr Box meter(int k) {
    return {76 + 126 * k, 187, 109, 22};
}
constexpr Box meterInside(int k) {
    return {80 + 126 * k, 190, 102, 16};
}
const Box songBar{229, 339, 181, 6};
// The medley's beat frame, drawn at half size 1.7 x 0.95 around the centre, and the band around
// its top line; the box inside it, above the meters, shows each scene's colour.
const Box beatFrame{14, 9, 612, 342};
const Box beatFrameTop{14, 6, 612, 7};
const Box insideFrame{30, 20, 580, 160};
// The targets scene: the square target's preview covers x 140-499, full height; its bar's fill
// runs on rows 258-281 from x 181; the frame target's bar is seen beside it on rows 30-42.
const Colour teal{48, 137, 148};
const Colour amber{231, 179, 79};
const Colour squareBarFill{166, 204, 248};
const Colour windowBarFill{249, 220, 165};
const Box targetsSide{10, 100, 110, 140};
const Box squareTop{200, 60, 240, 150};
const Box squareBarInside{184, 262, 270, 16};
const Box windowBarLeft{44, 33, 80, 6};
const Box windowBarRight{510, 33, 80, 6};
// The cross of a cube map's preview: cells of 120 pixels, four wide and three high, from x 80; the
// middle 80 x 80 of the cell in column c and row r (from the top), kept above the song bar.
constexpr Box envmapCell(int c, int r) {
    return {100 + 120 * c, 20 + 120 * r, 80, r == 2 ? 60 : 80};
}
// The environment-map scene's walls: orange, and with green masked (the faces are cleared to
// black, which shows in that channel).
const Colour walls{243, 196, 124};
const Colour wallsMasked{243, 0, 123};
// The passes scene: the red bar upright, the backdrop left of the bars, a corner of the frame.
const Box passesRedBar{180, 60, 40, 240};
const Box passesBackdrop{0, 0, 160, 330};
const Box passesCorner{560, 0, 80, 80};
// The HDR scene: bar 2 fills rows 171-189 from x 104; the top left corner lies far from every bar.
const Box hdrBelowBar2{110, 191, 40, 2};
const Box hdrFar{4, 4, 40, 30};
// The stores scene: the stored square's rose, shown where the targets scene shows its square, and
// each effect's backdrop where that scene shows its teal.
const Colour rose{237, 166, 190};
// The metaballs scene: the middle row's boxes where the blob's centre is at 96, 98 and 100 s
// (the grid's middle on the view axis five units away, 0.12 units a grid step, the blob 0.12 above
// the row's middle on the even beats).
const Colour metaballsBackdrop{38, 63, 79};
const Box metaballsLeft{261, 168, 6, 6};
const Box metaballsMiddle{317, 168, 6, 6};
const Box metaballsRight{373, 168, 6, 6};
// The hex field scene: two column tops, left and right of the middle, in the spot's cone; the
// knot's shadow falls on the left one at 104 s and on the right one at 106 s, and neither at
// 102 s. Each box lies inside one top (the heights swing out and back over every bar, so each bar
// starts on the same field); a shadowed top keeps the ambient and the directional light.
const Colour hexfieldBackdrop{48, 38, 69};
const Box hexfieldLeftTop{231, 161, 2, 2};
const Colour hexfieldLeftLit{255, 182, 255};
const Colour hexfieldLeftShaded{191, 117, 175};
const Box hexfieldRightTop{431, 185, 2, 2};
const Colour hexfieldRightLit{255, 190, 255};
const Colour hexfieldRightShaded{196, 123, 166};
// The night scene: low in the bottom right, the horizon while the flight is level, the sky box's
// floor once it has risen.
const Box nightBottomRight{500, 330, 40, 10};
// The lights scene: the spot's cone in the air above the field, sweeping from the left box at
// 108 s to the right one at 110 s, amber on the first chord and cyan on the second; the left box
// lies inside one of the bands that the cone's slices draw. The rays under "lt.off" add nothing
// to the cone's colour.
const Colour lightsBackdrop{38, 38, 56};
const Box lightsCorner{0, 0, 80, 60};
const Box lightsConeLeft{273, 38, 8, 8};
const Box lightsConeRight{345, 50, 8, 8};
const Colour lightsAmberCone{95, 85, 79};
const Colour lightsCyanCone{70, 91, 100};
// The variance point light's sphere, right of the field, at its largest on the beat: a box on its
// centre and one between the centre and the rim, at each time; beyond the rim at 112 s.
const Box lightsSphereCentre[3] = {{505, 143, 6, 6}, {508, 125, 6, 6}, {493, 78, 6, 6}};
const Box lightsSphereRim[3] = {{550, 143, 6, 6}, {553, 125, 6, 6}, {533, 78, 6, 6}};
const Box lightsBeyondSphere{562, 75, 6, 6};
// The model scene: the creature seen from behind by its camera on its floor, swaying from the left
// at 114 s to the right at 118 s; the middle box lies inside it at every time.
const Colour modelBackdrop{48, 52, 63};
const Colour modelFloor{73, 79, 95};
const Box modelMiddle{315, 180, 8, 8};
const Box modelLeft{287, 157, 6, 6};
const Box modelRight{380, 156, 6, 6};
// Below the creature at 116 s: its reflection through the translucent floor.
const Box modelReflection{300, 242, 6, 6};
// The sun shines from the left: on the floor right of the creature its shadow, further right the
// lit floor.
const Box modelShadow{366, 190, 10, 10};
const Box modelLitFloor{440, 190, 10, 10};
// The swim scene: the swimmer seen from above, on the far side of its path at 120 s, further round
// on the left at 122 s and on the near side at 124 s, its fronds (at rest while the player is
// paused) reaching out from its flanks.
const Colour swimBackdrop{38, 69, 89};
const Box swimFar{379, 131, 8, 8};
const Box swimLeft{282, 105, 6, 6};
const Box swimNear{313, 258, 8, 8};
const Box swimFrond{306, 241, 3, 3};
constexpr double songFillLeft = 320 + (-0.5 + 0.35 * 0.015) * 180;
constexpr double songFillWidth = 2 * (0.5 - 0.35 * 0.015) * 180;

// The table: one expectation per line, by scene.
const std::vector<Row> rows = {
    // dawn (0-6 s): a sky brightening from black; three strips growing one after the other.
    shows(0, "dawn: the sky starts black", sky, black),
    framed(0, "dawn: strip 3 waits, outlined", strip(2), stripLine[2]),
    shows(2000, "dawn: the sky turns blue", sky, {61, 74, 116}),
    shows(2000, "dawn: strip 1 grows from the left", {50, 258, 60, 6}, stripFill[0]),
    lacks(2000, "dawn: strip 3 has not begun", stripInside(2), stripFill[2]),
    shows(4000, "dawn: strip 1 is full", stripInside(0), stripFill[0]),
    differs(4000, "dawn: strip 2 still ends short", {560, 276, 29, 6}, {560, 258, 29, 6}),
    // pulse (6-12 s): a beat colour over the whole frame under four meters.
    shows(8000, "pulse: the beat colour", aboveMeters, {195, 107, 158}),
    shows(8000, "pulse: meter 1 at full level", meterInside(0), meterFill[0]),
    framed(8000, "pulse: meter 4 outlined", meter(3), meterLine),
    differs(8000, "pulse: meters 1 and 3 differ in hue", {90, 192, 20, 10}, {340, 192, 20, 10}),
    shows(10000, "pulse: colder over G", aboveMeters, {137, 123, 202}),
    lacks(10000, "pulse: meter 4 at half level", {515, 190, 45, 16}, meterFill[3]),
    // bands (12-18 s): the hue turning once around; the meters again through a link.
    shows(12000, "bands: the hue starts at red", aboveMeters, {137, 71, 71}),
    shows(14000, "bands: the hue reaches green", aboveMeters, {80, 153, 80}),
    shows(14000, "bands: meter 3 full through the link", meterInside(2), meterFill[2]),
    lacks(14000, "bands: meter 1 short of full", {172, 190, 9, 16}, meterFill[0]),
    shows(16000, "bands: the hue reaches blue", aboveMeters, {79, 79, 152}),
    // medley (18-24 s): the scenes held still, one per beat through the switch (each bar starts
    // one scene further on); the white frame on the beats, off them in the middle bar.
    shows(18000, "medley: dawn's sky on the first beat", insideFrame, {97, 121, 148}),
    shows(18000, "medley: dawn's strips full", stripInside(0), stripFill[0]),
    framed(18000, "medley: the frame on the beat", beatFrame, white),
    shows(20000, "medley: pulse on the fifth beat", insideFrame, {195, 107, 158}),
    lacks(20000, "medley: no strips of dawn with pulse", stripInside(0), stripFill[0]),
    shows(20000, "medley: meter 1 held full", meterInside(0), meterFill[0]),
    lacks(20000, "medley: no frame on the beat in the middle bar", beatFrameTop, white),
    shows(22000, "medley: bands on the ninth beat", insideFrame, {85, 159, 83}),
    framed(22000, "medley: the frame on the beat again", beatFrame, white),
    // chain (24-30 s): a lerp from warm to cool, blended towards its inversion on every beat, lit
    // by a sunset ramp at the song's position and lifted by a curve.
    shows(24000, "chain: the warm end inverted on the beat, in pale gold light", sky,
          {194, 214, 190}),
    shows(26000, "chain: half way, inverted on the beat, in golden light", sky, {200, 196, 125}),
    shows(28000, "chain: near the cool end, inverted on the beat, in orange light", sky,
          {210, 149, 93}),
    // night (30-36 s): the sky box, drawn by the production's own program whose tint brightens
    // over the scene, behind a cloud of sparks, seen through a model file's camera flight that
    // rises round the cloud and looks down: the sky's floor comes into the bottom right.
    shows(30000, "night: the sky's corner, dim at first", {0, 0, 2, 2}, {6, 8, 31}),
    shows(30000, "night: level at first, the horizon at the bottom right", nightBottomRight,
          {17, 25, 83}),
    shows(32000, "night: the sky's corner brightening", {0, 0, 2, 2}, {11, 16, 50}),
    shows(34000, "night: the sky's corner brighter still", {0, 0, 2, 2}, {15, 21, 63}),
    shows(34000, "night: flown up, the sky's floor at the bottom right", nightBottomRight,
          {27, 12, 46}),
    differs(32000, "night: sparks in front of the sky", {300, 150, 60, 60}, {0, 0, 60, 60}),
    // textures (36-42 s): a picture of four quarters, a cube map of six colours and a ramp
    // from black to amber, each through its preview.
    shows(36000, "textures: the picture's red quarter", {40, 20, 240, 130}, {200, 60, 40}),
    shows(36000, "textures: the picture's green quarter", {360, 20, 240, 130}, {40, 160, 80}),
    shows(36000, "textures: the picture's blue quarter", {40, 200, 240, 120}, {40, 80, 200}),
    shows(36000, "textures: the picture's yellow quarter", {360, 200, 240, 120}, {230, 190, 50}),
    shows(38000, "textures: the cube's +X face, red", {100, 140, 80, 80}, {207, 32, 32}),
    shows(38000, "textures: the cube's +Z face, magenta", {220, 140, 80, 80}, {191, 32, 190}),
    shows(38000, "textures: the cube's -X face, green", {340, 140, 80, 80}, {32, 176, 64}),
    shows(38000, "textures: the cube's -Z face, cyan", {460, 140, 80, 80}, {32, 191, 190}),
    shows(38000, "textures: the cube's +Y face, blue", {220, 20, 80, 80}, {32, 64, 207}),
    shows(38000, "textures: the cube's -Y face, yellow", {220, 260, 80, 60}, {224, 191, 32}),
    shows(38000, "textures: the backdrop beside the cross", {20, 130, 40, 100}, {63, 63, 79}),
    shows(40000, "textures: the ramp starts black", {0, 20, 4, 300}, {0, 0, 0}),
    shows(40000, "textures: the ramp half way to amber", {316, 20, 8, 300}, {187, 143, 70}),
    shows(40000, "textures: the ramp ends amber", {632, 20, 8, 300}, {255, 195, 97}),
    // targets (42-48 s): the multisampled frame-sized target's teal and its bar emptying, with
    // the square target's preview in the middle, its own bar filling.
    shows(42000, "targets: the frame target's teal beside the square", targetsSide, teal),
    shows(42000, "targets: the square target's amber", squareTop, amber),
    shows(42000, "targets: the frame target's bar full", windowBarRight, windowBarFill),
    lacks(42000, "targets: the square's bar empty", squareBarInside, squareBarFill),
    shows(44000, "targets: the square's bar a third full", {184, 262, 70, 16}, squareBarFill),
    lacks(44000, "targets: the square's bar not half full", {320, 262, 130, 16}, squareBarFill),
    lacks(44000, "targets: the frame target's bar behind the square", windowBarRight,
          windowBarFill),
    shows(44000, "targets: the frame target's bar from the left", windowBarLeft, windowBarFill),
    shows(46000, "targets: the square's bar two thirds full", {184, 262, 170, 16}, squareBarFill),
    shows(46000, "targets: the square target's amber", squareTop, amber),
    shows(46000, "targets: the frame target's teal beside the square", targetsSide, teal),
    // sequences (48-54 s): four images, one per second, fading one into the next; from 51 s a
    // Theora clip whose hue turns from frame to frame.
    shows(48000, "sequences: the first image, red", sky, {200, 60, 60}),
    shows(50000, "sequences: the third image, blue", sky, {60, 60, 200}),
    shows(52000, "sequences: the clip's fifth frame", sky, {158, 98, 39}),
    // noise (54-60 s): previews over a dark backdrop, one per second; the animated noise at 54 s
    // and 56 s, flowing half a lattice cell per beat, the 3D noise on six spheres at 58 s.
    differs(54000, "noise: the animated preview is not uniform", {297, 107, 6, 6},
            {464, 194, 6, 6}),
    shows(54000, "noise: bright here at phase 0", {297, 107, 6, 6}, {228, 228, 228}),
    shows(54000, "noise: the backdrop beside the preview", {0, 0, 130, 330}, noiseBackdrop),
    shows(56000, "noise: darker here four beats on", {297, 107, 6, 6}, {155, 155, 154}),
    shows(58000, "noise: the backdrop between the spheres", {222, 170, 16, 20}, noiseBackdrop),
    differs(58000, "noise: a sphere of 3D noise", {120, 70, 40, 40}, {0, 0, 45, 330}),
    // blur (60-66 s): captured bars blurred whole on every beat, then sharp only around a focus
    // wandering from left to right; the rows sample the bars' top edges.
    shows(60000, "blur: the green bar's edge softened on the beat", {410, 156, 20, 1},
          {81, 122, 99}),
    shows(62000, "blur: the red bar's edge soft again on the beat", {190, 66, 20, 1},
          {122, 80, 101}),
    shows(64000, "blur: the green bar's edge sharp in the focus", {410, 156, 20, 1}, {56, 56, 89}),
    shows(64000, "blur: the red bar's edge soft outside it", {190, 66, 20, 1}, {122, 80, 101}),
    // passes (66-72 s): captured bars fading in from black; on the drum hit at 68 s the frame,
    // crackling with static, falls into squares of four pixels; at 70 s it has turned, blurred.
    shows(66000, "passes: the red bar under 60% black", passesRedBar, {165, 86, 85}),
    shows(66000, "passes: the violet bar under 60% black", {416, 60, 40, 240}, {108, 86, 163}),
    shows(66000, "passes: the backdrop under 60% black", passesBackdrop, {49, 38, 61}),
    blocks(68000, "passes: the red bar's corner in squares of four pixels", {152, 40, 96, 96}, 4),
    lacks(68000, "passes: static over the backdrop", passesBackdrop, {49, 38, 61}),
    differs(68000, "passes: the red bar through the static", passesRedBar, passesBackdrop),
    differs(70000, "passes: the red bar turned towards the top left", {170, 120, 30, 30},
            passesCorner),
    differs(70000, "passes: the red bar's foot turned away", {180, 250, 40, 50},
            {170, 120, 30, 30}),
    lacks(70000, "passes: static over the backdrop", passesCorner, {49, 38, 61}),
    // hdr (72-78 s): bright bars captured, graded as the grade's opacity rises (the backdrop
    // turns bluer) and bloomed as the exposure rises; the glow lights the backdrop just outside a
    // bar, not far from the bars.
    shows(72000, "hdr: the backdrop far from the bars", hdrFar, {59, 59, 82}),
    differs(72000, "hdr: glow just below bar 2", hdrBelowBar2, hdrFar),
    shows(74000, "hdr: the backdrop graded bluer", hdrFar, {70, 78, 115}),
    differs(74000, "hdr: glow just below bar 2", hdrBelowBar2, hdrFar),
    shows(76000, "hdr: the backdrop fully graded", hdrFar, {86, 105, 153}),
    shows(76000, "hdr: bar 1 burns white", {110, 86, 40, 8}, white),
    differs(76000, "hdr: glow just below bar 2", hdrBelowBar2, hdrFar),
    // stores (78-84 s): a rose square stored by one effect, then loaded by two later ones, by its
    // name and through a link to its target, each over a backdrop of its own.
    shows(78000, "stores: the rose square drawn from its target", squareTop, rose),
    shows(78000, "stores: the plum backdrop of the storing effect", targetsSide, {123, 89, 120}),
    shows(80000, "stores: the rose square loaded by name", squareTop, rose),
    shows(80000, "stores: the navy backdrop of the loading effect", targetsSide, {85, 107, 148}),
    shows(82000, "stores: the rose square loaded through a link", squareTop, rose),
    shows(82000, "stores: the green backdrop of the loading effect", targetsSide, {77, 137, 85}),
    // knot (84-90 s): a trefoil tube in perspective, turning, its texture cross-fading on the
    // beat; the boxes lie on the tube at their times, textured (neither backdrop nor black). Over
    // it a fan of plasma blades spins, lighting the backdrop up to the blades' reach.
    shows(84000, "knot: the backdrop in the left corner", {0, 0, 80, 60}, knotBackdrop),
    shows(84000, "knot: the backdrop in the right corner", {560, 0, 80, 60}, knotBackdrop),
    lacks(84000, "knot: the tube low in the middle", {300, 300, 6, 6}, knotBackdrop),
    lacks(84000, "knot: the tube textured there", {300, 300, 6, 6}, black),
    lacks(84000, "knot: the tube on the left", {180, 160, 6, 6}, knotBackdrop),
    lacks(84000, "knot: the fan's blades lighting the backdrop", knotFanInside, knotBackdrop),
    shows(84000, "knot: the backdrop beyond the blades' tips", knotFanOutside, knotBackdrop),
    shows(86000, "knot: the backdrop in the left corner", {0, 0, 80, 60}, knotBackdrop),
    lacks(86000, "knot: the tube turned into the lower right", {330, 290, 6, 6}, knotBackdrop),
    lacks(86000, "knot: the tube textured there", {330, 290, 6, 6}, black),
    lacks(86000, "knot: the fan's blades lighting the backdrop", knotFanInside, knotBackdrop),
    shows(86000, "knot: the backdrop beyond the blades' tips", knotFanOutside, knotBackdrop),
    shows(88000, "knot: the backdrop in the right corner", {560, 0, 80, 60}, knotBackdrop),
    lacks(88000, "knot: the tube crossing the middle", {270, 240, 6, 6}, knotBackdrop),
    lacks(88000, "knot: the tube textured there", {270, 240, 6, 6}, black),
    lacks(88000, "knot: the fan's blades lighting the backdrop", knotFanInside, knotBackdrop),
    shows(88000, "knot: the backdrop beyond the blades' tips", knotFanOutside, knotBackdrop),
    // envmap (90-96 s): the six faces of a drawn cube map, unfolded as a cross over a dark
    // backdrop; from 92 s the cross of a cube map of a scene: orange walls whose green is masked
    // on the first half of each beat of the middle bar (the faces' black clear shows through),
    // and a white glow that a barrier keeps out of every face.
    shows(90000, "envmap: the +X face, red", envmapCell(0, 1), {231, 89, 89}),
    shows(90000, "envmap: the -X face, green", envmapCell(2, 1), {89, 217, 123}),
    shows(90000, "envmap: the +Y face, blue", envmapCell(1, 0), {89, 123, 231}),
    shows(90000, "envmap: the -Y face, yellow", envmapCell(1, 2), {243, 225, 89}),
    shows(90000, "envmap: the +Z face, magenta", envmapCell(1, 1), {225, 89, 225}),
    shows(90000, "envmap: the -Z face, cyan", envmapCell(3, 1), {89, 225, 225}),
    shows(92000, "envmap: the +Z wall without green on the beat", envmapCell(1, 1), wallsMasked),
    shows(92000, "envmap: the +X wall without green on the beat", envmapCell(0, 1), wallsMasked),
    shows(94000, "envmap: the +Z wall orange, no glow", envmapCell(1, 1), walls),
    shows(94000, "envmap: the -Z wall orange, no glow", envmapCell(3, 1), walls),
    shows(94000, "envmap: the +Y wall orange, no glow", envmapCell(1, 0), walls),
    shows(94000, "envmap: the -Y wall orange, no glow", envmapCell(1, 2), walls),
    shows(94000, "envmap: the backdrop beside the cross", {20, 130, 40, 100}, {63, 63, 79}),
    // metaballs (96-102 s): a grey blob crossing the middle row from left to right on the beat,
    // the boxes on its centre at its times and where it is not; the other balls circle above and
    // below that row.
    shows(96000, "metaballs: the backdrop in the corner", {0, 0, 80, 60}, metaballsBackdrop),
    lacks(96000, "metaballs: the blob's centre on the left", metaballsLeft, metaballsBackdrop),
    shows(96000, "metaballs: nothing on the right yet", metaballsRight, metaballsBackdrop),
    lacks(98000, "metaballs: the blob's centre in the middle", metaballsMiddle, metaballsBackdrop),
    shows(98000, "metaballs: the left left behind", metaballsLeft, metaballsBackdrop),
    lacks(100000, "metaballs: the blob's centre on the right", metaballsRight, metaballsBackdrop),
    shows(100000, "metaballs: nothing on the left any more", metaballsLeft, metaballsBackdrop),
    // hexfield (102-108 s): plasma-coloured columns under an ambient, a directional and a
    // shadow-casting spot light; a small knot crosses above the field from left to right, its
    // shadow off the field at 102 s, on the left at 104 s and on the right at 106 s.
    shows(102000, "hexfield: the backdrop in the corner", {0, 0, 80, 60}, hexfieldBackdrop),
    shows(102000, "hexfield: the left top lit by the spot", hexfieldLeftTop, hexfieldLeftLit),
    shows(102000, "hexfield: the right top lit by the spot", hexfieldRightTop, hexfieldRightLit),
    shows(104000, "hexfield: the left top in the knot's shadow", hexfieldLeftTop,
          hexfieldLeftShaded),
    differs(104000, "hexfield: the shadowed top darker than a lit top", hexfieldLeftTop,
            hexfieldRightTop),
    shows(104000, "hexfield: the right top lit by the spot", hexfieldRightTop, hexfieldRightLit),
    shows(106000, "hexfield: the left top lit again", hexfieldLeftTop, hexfieldLeftLit),
    shows(106000, "hexfield: the right top in the knot's shadow", hexfieldRightTop,
          hexfieldRightShaded),
    differs(106000, "hexfield: the shadowed top darker than a lit top", hexfieldRightTop,
            hexfieldLeftTop),
    // lights (108-114 s): a shadow-casting spot sweeping over the hex field in a turning view, the
    // shafts of its cone drawn by light rays, amber on the first chord and cyan on the second; a
    // variance point light's sphere of rays glowing right of the field, largest on the beat.
    shows(108000, "lights: the backdrop in the corner", lightsCorner, lightsBackdrop),
    differs(108000, "lights: the cone brighter than the backdrop", lightsConeLeft, lightsCorner),
    shows(108000, "lights: the cone amber on the first chord", lightsConeLeft, lightsAmberCone),
    shows(108000, "lights: the backdrop right of the cone", lightsConeRight, lightsBackdrop),
    shows(110000, "lights: the backdrop where the cone was", lightsConeLeft, lightsBackdrop),
    differs(110000, "lights: the cone swept to the right", lightsConeRight, lightsCorner),
    shows(112000, "lights: the backdrop in the corner", lightsCorner, lightsBackdrop),
    differs(112000, "lights: the cone brighter than the backdrop", lightsConeRight, lightsCorner),
    shows(112000, "lights: the cone cyan on the second chord", lightsConeRight, lightsCyanCone),
    // The variance point light's glowing sphere, brightest at its centre.
    brighter(108000, "lights: the sphere's centre brighter than its rim", lightsSphereCentre[0],
             lightsSphereRim[0]),
    lacks(108000, "lights: the sphere glowing at its rim", lightsSphereRim[0], lightsBackdrop),
    brighter(110000, "lights: the sphere's centre brighter than its rim", lightsSphereCentre[1],
             lightsSphereRim[1]),
    lacks(110000, "lights: the sphere glowing at its rim", lightsSphereRim[1], lightsBackdrop),
    brighter(112000, "lights: the sphere's centre brighter than its rim", lightsSphereCentre[2],
             lightsSphereRim[2]),
    lacks(112000, "lights: the sphere glowing at its rim", lightsSphereRim[2], lightsBackdrop),
    shows(112000, "lights: the backdrop beyond the sphere", lightsBeyondSphere, lightsBackdrop),
    // model (114-120 s): the creature crawling under its own camera, lit by its file's sun and key
    // spot, its silhouette swaying from the left to the right, mirrored through the floor below it
    // and casting its shadow on the floor to its right.
    shows(114000, "model: the backdrop in the corner", {0, 0, 80, 60}, modelBackdrop),
    shows(114000, "model: the lit floor in the far corner", {560, 240, 80, 60}, modelFloor),
    lacks(114000, "model: the creature in the middle", modelMiddle, modelFloor),
    lacks(114000, "model: the creature on the left", modelLeft, modelFloor),
    shows(114000, "model: the floor on the right", modelRight, modelFloor),
    brighter(114000, "model: the lit floor brighter than the shadow", modelLitFloor, modelShadow),
    lacks(116000, "model: the creature in the middle", modelMiddle, modelFloor),
    shows(116000, "model: the floor on the right", modelRight, modelFloor),
    lacks(116000, "model: the creature's reflection through the floor below it", modelReflection,
          modelFloor),
    brighter(116000, "model: the lit floor brighter than the shadow", modelLitFloor, modelShadow),
    shows(118000, "model: the backdrop in the corner", {0, 0, 80, 60}, modelBackdrop),
    lacks(118000, "model: the creature in the middle", modelMiddle, modelFloor),
    shows(118000, "model: the floor on the left", modelLeft, modelFloor),
    lacks(118000, "model: the creature swayed to the right", modelRight, modelFloor),
    brighter(118000, "model: the lit floor brighter than the shadow", modelLitFloor, modelShadow),
    // swim (120-126 s): the swimmer bent round its closed path by the warp node, its fronds by the
    // bones node, swimming from the far side round to the near one.
    shows(120000, "swim: the backdrop in the corner", {0, 0, 80, 60}, swimBackdrop),
    lacks(120000, "swim: the swimmer on the far side", swimFar, swimBackdrop),
    shows(120000, "swim: the near side empty", swimNear, swimBackdrop),
    lacks(122000, "swim: the swimmer round on the left", swimLeft, swimBackdrop),
    shows(122000, "swim: the far side left behind", swimFar, swimBackdrop),
    lacks(124000, "swim: the swimmer on the near side", swimNear, swimBackdrop),
    lacks(124000, "swim: a frond reaching out from its flank", swimFrond, swimBackdrop),
    shows(124000, "swim: the far side empty", swimFar, swimBackdrop),
    shows(124000, "swim: the left left behind", swimLeft, swimBackdrop),
    // dusk (126-132 s): a clear fading with the music; the strips of dawn shrinking.
    shows(126000, "dusk: the clear starts orange", sky, {202, 137, 89}),
    shows(126000, "dusk: strip 3 full again through the link", stripInside(2), stripFill[2]),
    shows(128000, "dusk: the clear fades", sky, {186, 109, 115}),
    lacks(128000, "dusk: strip 1 shrinks", {430, 258, 159, 6}, stripFill[0]),
    shows(130000, "dusk: the clear darkens", sky, {156, 84, 106}),
    lacks(130000, "dusk: strip 1 nearly gone", {100, 258, 489, 6}, stripFill[0]),
    // overlay (0-132 s): the song's progress bar, whose fill every time checks as well.
    framed(0, "overlay: the song bar", songBar, songLine),
    framed(12000, "overlay: the song bar", songBar, songLine),
    framed(28000, "overlay: the song bar", songBar, songLine),
    framed(130000, "overlay: the song bar", songBar, songLine),
};

// The song bar at time ms: filled up to the pixel before its fill's end and empty from the pixel
// after it.
std::vector<Row> songBarRows(std::uint64_t ms) {
    const double end =
        songFillLeft + songFillWidth * static_cast<double>(ms) / (sampleLengthMs - 1);
    const int lastFilled = static_cast<int>(std::floor(end)) - 1;
    const int firstEmpty = static_cast<int>(std::ceil(end)) + 1;
    std::vector<Row> pinned = {
        lacks(ms, "overlay: the song bar empty after the time", {firstEmpty, 340, 3, 4}, songFill)};
    if (lastFilled - 2 > songFillLeft)
        pinned.push_back(shows(ms, "overlay: the song bar filled up to the time",
                               {lastFilled - 2, 340, 3, 4}, songFill));
    return pinned;
}

// The keys that move a paused player from `from` forward to `to`.
std::string seekKeys(std::uint64_t from, std::uint64_t to) {
    std::string keys;
    std::uint64_t at = from;
    for (; at + upDownStepMs <= to; at += upDownStepMs)
        keys += " Up";
    for (; at + arrowStepMs <= to; at += arrowStepMs)
        keys += " Right";
    return keys;
}

// The scene a time's rows describe: the words before the colon of the first that is not the
// overlay's.
std::string sceneOf(std::uint64_t ms) {
    for (const Row& row : rows) {
        const std::string what = row.what;
        if (row.ms == ms && what.rfind("overlay:", 0) != 0)
            return what.substr(0, what.find(':'));
    }
    return "";
}

// Start-up and the sample's load take a while in a sanitized build on a loaded machine, where the
// player's helper prepares beside it; nothing waits longer.
constexpr milliseconds startTimeout{150000};
constexpr milliseconds stepTimeout{20000};
// A time passes once its rows hold on screenshots this far apart: the player stays there. It is
// held at the first time of each scene in the table (and at the start): a node that drew on after
// the pause (a clock of its own, a state stepped at every frame drawn) does so from the scene's
// first frame on. It is held at every time of the scenes whose nodes draw from the frames before
// (a texture stored and loaded, the hex field's heights, the swimmer's fronds): paused, the player
// goes on drawing them while their pictures settle. At the other times, the first screenshot on
// which every row passes passes it.
constexpr milliseconds holdTime{400};
const std::set<std::string> settlingScenes = {"stores", "hexfield", "lights", "swim"};

class SampleProductionProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Read and closed before the player starts, which would inherit the file.
        std::ifstream titleFile(std::string(KyBuildPaths::dataDir) + "/sample/title.txt");
        std::getline(titleFile, title_);
    }

    // Runs the player on the data.ky in the scratch folder, its music played to SDL's dummy
    // device: what the program writes on standard error is then its own on every machine (a
    // machine without a sound card has the sound library write there), and nothing sounds.
    void start() {
        std::vector<std::string> environment = playerEnvironment(display_);
        environment.push_back("SDL_AUDIODRIVER=dummy");
        player_.emplace(
            dir_.path().string(),
            std::vector<std::string>{
                "-w", std::to_string(frameWidth) + "x" + std::to_string(frameHeight), "-m", "0"},
            environment);
    }

    // Presses keys in the player's window, followed from its first showing on.
    void press(const std::string& keys) {
        if (window_.empty())
            window_ = awaitWindow(display_, *player_, title_, startTimeout);
        if (!keys.empty() && !pressKeysIn(display_, *player_, window_, keys))
            FAIL() << "could not press" << keys << "; stderr:\n" << player_->standardError();
    }

    // Waits until every row of due holds on screenshots at least hold apart and on each one
    // taken between them (with no hold, on one screenshot); true then. Otherwise, after timeout,
    // reports the rows that failed on the last screenshot and saves it.
    bool holds(const std::vector<Row>& due, milliseconds timeout,
               milliseconds hold = holdTime) {
        const auto deadline = Clock::now() + timeout;
        // When the rows began to hold on every screenshot since; the epoch while they do not.
        Clock::time_point passedAt{};
        for (;;) {
            const auto taking = Clock::now();
            const Screenshot shot = screen_.take();
            bool passed = true;
            for (const Row& row : due)
                passed = passed && mismatch(row, shot).empty();
            if (passed && hold == milliseconds(0))
                return true;
            if (!passed)
                passedAt = {};
            else if (passedAt == Clock::time_point{})
                passedAt = Clock::now();
            else if (taking - passedAt >= hold)
                return true;
            if (Clock::now() >= deadline || !player_->running()) {
                report(due, shot);
                return false;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }

    void report(const std::vector<Row>& due, const Screenshot& shot) {
        const std::string image =
            (std::filesystem::current_path() /
             ("sample_production_" + std::to_string(due.front().ms) + "ms.ppm"))
                .string();
        shot.save(image);
        for (const Row& row : due) {
            const std::string seen = mismatch(row, shot);
            if (!seen.empty())
                ADD_FAILURE() << row << ": " << seen;
        }
        ADD_FAILURE() << "screenshot saved as " << image << "; program "
                      << (player_->running() ? "running" : "ended") << ", stderr:\n"
                      << player_->standardError();
    }

    ScratchDirectory dir_;
    VirtualDisplay display_{frameWidth, frameHeight};
    ScreenReader screen_{display_};
    std::string title_;
    std::optional<PlayerProcess> player_;
    // The X id of the player's window, which keys go to.
    std::string window_;
};

TEST_F(SampleProductionProgram, ShowsEveryRowOfTheTableAtItsTime) {
    std::filesystem::copy_file(std::string(KyBuildPaths::dataDir) + "/data.ky",
                               dir_.file("data.ky"));
    start();
    std::set<std::uint64_t> times = {0};
    for (const Row& row : rows) {
        ASSERT_EQ(row.ms % arrowStepMs, 0u) << row << ": not a multiple of the seek step";
        ASSERT_LT(row.ms, sampleLengthMs - 1) << row << ": not a time the player can seek to";
        times.insert(row.ms);
    }

    // The production shows; then paused, and back to 0 from wherever it has got to.
    ASSERT_TRUE(holds({framed(0, "overlay: the song bar", songBar, songLine)}, startTimeout));
    std::string toStart = " space";
    for (std::uint64_t back = 0; back < sampleLengthMs; back += pageStepMs)
        toStart += " Next";
    ASSERT_NO_FATAL_FAILURE(press(toStart));

    std::uint64_t at = 0;
    std::string scene = "none";
    for (const std::uint64_t ms : times) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        ASSERT_NO_FATAL_FAILURE(press(seekKeys(at, ms)));
        at = ms;
        std::vector<Row> due = songBarRows(ms);
        for (const Row& row : rows) {
            if (row.ms == ms)
                due.push_back(row);
        }
        const bool sceneStarts = sceneOf(ms) != scene;
        scene = sceneOf(ms);
        const bool held = sceneStarts || settlingScenes.count(scene) != 0;
        ASSERT_TRUE(holds(due, stepTimeout, held ? holdTime : milliseconds(0)));
    }

    EXPECT_EQ(quitWithEscape(display_, *player_, window_, stepTimeout), 0)
        << player_->standardError();
}

// data.ky in dir packed by kyar-pack from the sample's own files (the music's work files left
// out), copied to src/ with the model file cut to half its length and the fragment stage made
// something that is not GLSL.
void packDamagedSample(const ScratchDirectory& dir, const std::string& model,
                       const std::string& stage) {
    const std::filesystem::path sample = std::filesystem::path(KyBuildPaths::dataDir) / "sample";
    std::vector<std::string> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(sample);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(sample).generic_string();
        if (it->is_directory() && name == "music") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        const std::filesystem::path copy = dir.file("src/" + name);
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(it->path(), copy);
        entries.push_back(name);
    }
    const std::string modelBytes = PlayerProcess::fileText(dir.file("src/" + model));
    ASSERT_GT(modelBytes.size(), 2u) << model;
    dir.write("src/" + model, modelBytes.substr(0, modelBytes.size() / 2));
    ASSERT_FALSE(PlayerProcess::fileText(dir.file("src/" + stage)).empty()) << stage;
    dir.write("src/" + stage, "void main() { gl_FragColor = not glsl; }\n");
    pack(dir.file("data.ky"), dir.file("src"), entries);
}

// A damaged model and a damaged shader stage in the archive: each is reported once on standard
// error after the program's name, however many nodes use the file and however often; the rest of
// the production plays on to its end. The end is reached by seeking the paused player to its last
// seconds, not by playing the whole production.
TEST_F(SampleProductionProgram, DamagedAssetsAreReportedOnceEachAndTheRestPlaysToTheEnd) {
    const std::string model = "models/creature.kym";
    const std::string stage = "shaders/night-sky-f.glsl";
    ASSERT_NO_FATAL_FAILURE(packDamagedSample(dir_, model, stage));
    start();
    ASSERT_TRUE(holds({framed(0, "overlay: the song bar", songBar, songLine)}, startTimeout));

    // Paused and back to 0, then four page steps and one of ten seconds forward: 130 s, the last
    // time the player can seek to before the end (132 s).
    std::string keys = " space";
    for (std::uint64_t back = 0; back < sampleLengthMs; back += pageStepMs)
        keys += " Next";
    ASSERT_NO_FATAL_FAILURE(press(keys));
    const auto last = static_cast<std::uint64_t>(4 * pageStepMs + upDownStepMs);
    ASSERT_LT(last, sampleLengthMs);
    ASSERT_NO_FATAL_FAILURE(press(" Prior Prior Prior Prior Up"));
    std::vector<Row> due = songBarRows(last);
    for (const Row& row : rows) {
        if (row.ms == last)
            due.push_back(row);
    }
    ASSERT_TRUE(holds(due, stepTimeout));
    // Running again, the player reaches the end and the program ends by itself.
    ASSERT_NO_FATAL_FAILURE(press("space"));
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();

    const std::string errors = player_->standardError();
    // Two lines and nothing else: the model's and the stage's, each after the program's name.
    EXPECT_EQ(linesStartingWith(errors, "").size(), 2u) << errors;
    EXPECT_EQ(linesStartingWith(errors, "player: " + model + ": ").size(), 1u) << errors;
    EXPECT_EQ(linesStartingWith(errors, "player: " + stage + ": ").size(), 1u) << errors;
}

// The sample's music passes the music decoder's header checks and decodes, in both modes, to the
// samples the integer decoder alone gives.
TEST(SampleMusic, DecodesAsTheIntegerDecoderAloneDecodesIt) {
    const std::string music =
        (std::filesystem::path(KyBuildPaths::dataDir) / "sample" / "music.ogg").string();
    const MusicTest::Pcm alone = MusicTest::decodeWithTheDecoderAlone(music);
    ASSERT_FALSE(alone.empty());
    Kyen::DirectFileSystem files;
    for (bool inMemory : {true, false}) {
        Kyed::VorbisDecoder decoder = Kyed::VorbisDecoder::open(music.c_str(), inMemory, files);
        EXPECT_TRUE(MusicTest::decodeRest(decoder) == alone) << "in memory: " << inMemory;
    }
}

} // namespace

} // namespace sample_production_test
