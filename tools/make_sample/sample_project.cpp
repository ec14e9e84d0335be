// The sample production: 132 seconds at 120 beats per minute over forty-four chords of three
// seconds (A minor, F, C, G, twice, then C, G, F and A minor; all of it twice; then a coda of
// twenty chords), matching the music that the build makes.
//
// Channel "scenes" places effects of six seconds each:
//   dawn   an hsv sky cleared behind three strips of light that grow one after the other;
//   pulse  an rgb colour drawn as a pass of its own, pulsing on every beat, under four meters;
//   bands  an hsva clear turning through every hue, a white flash (a clear whose colour flag is
//          switched on for 120 ms) on the chord change at 15 s, and the meters again through a
//          link;
//   medley the other four scenes through links, each held still, one per beat through a switch
//          whose index grows by one on every beat and by one more on every bar; a white frame
//          blinks through a toggle on the beats of the outer bars and between them in the middle
//          one;
//   chain  a clear coloured through a chain of colour functions, lit by a sunset ramp that
//          follows the song and lifted by a curve (chain_scene.cpp);
//   night  a sky box drawn by the production's own program around a camera flying round a
//          twisting cloud of sparks mirrored below it, the flight a model file's animated camera
//          (night_scene.cpp, night_flight.cpp);
//   textures a picture, a cube map and a colour-map ramp through their previews
//          (textures_scene.cpp);
//   targets a frame-sized multisampled target showing a square target, each with a bar
//          (targets_scene.cpp);
//   sequences  four images cross-faded, then a Theora clip (sequences_scene.cpp);
//   noise  previews of the noise textures, one per second, an animated one flowing with the beat
//          (noise_scene.cpp);
//   blur   captured bars blurred whole on the beat, then around a wandering focus
//          (blur_scene.cpp);
//   passes captured bars fading in, pixelated on the drum hits, crackling with static and
//          spinning (passes_scene.cpp);
//   hdr    bright bars captured, graded through a baked colour cube and bloomed, their glow
//          spreading as the exposure rises (hdr_scene.cpp);
//   stores a square drawn into a target and stored by name, then shown by two later effects
//          that load it, by its name and through a link to its target (stores_scene.cpp);
//   knot   a knot tube in perspective cross-fading between two noise textures on the beat, under
//          a spinning fan of plasma blades (knot_scene.cpp);
//   envmap the six faces of a drawn cube map, each cleared to its own colour, unfolded as the
//          cross of its preview; then the cross of a cube map of a scene, orange walls losing
//          green on the beats of its middle bar and a glow hidden from the faces
//          (envmap_scene.cpp);
//   metaballs four balls on beat-timed paths merging into blobs in perspective, one of them
//          negative (metaballs_scene.cpp);
//   hexfield a large hexagon of plasma-coloured columns rising and falling with an animated
//          noise, the first lit scene: an ambient, a directional and a shadow-casting spot light,
//          and a small knot crossing above the field whose shadow sweeps over the columns
//          (hexfield_scene.cpp);
//   lights a shadow-casting spot sweeping over the hex field in a turning view, amber on the
//          first chord and cyan on the second, the shafts of its cone drawn by light rays; a
//          variance point light glowing as a sphere of light rays that swells on the beat, and a
//          variance spot with rays of its own; rays with the lights switched off stay dark
//          (lights_scene.cpp);
//   model  the generated creature of the sample's model file crawling under its own tracking
//          camera, lit by its file's sun, which casts its shadow on a translucent mirror floor,
//          and key spot, its skin pulsing on the beat (model_scene.cpp);
//   swim   the generated swimmer of the sample's second model file swimming round the file's
//          closed path in a turning view from above, its body bent along the path by the warp
//          node while the bones node lays its fronds along it, their tendrils swaying
//          (swim_scene.cpp);
//   dusk   an rgba clear fading to black with the music, a tinted flash at 129 s, the strips of
//          dawn shrinking again through a link, and the sequences of the other streams waiting
//          for stages.
// Channel "overlay" places the song's progress bar once per scene, each block filling its share.

#include "tools/make_sample/blur_scene.h"
#include "tools/make_sample/chain_scene.h"
#include "tools/make_sample/envmap_scene.h"
#include "tools/make_sample/hdr_scene.h"
#include "tools/make_sample/hexfield_scene.h"
#include "tools/make_sample/knot_scene.h"
#include "tools/make_sample/lights_scene.h"
#include "tools/make_sample/metaballs_scene.h"
#include "tools/make_sample/model_scene.h"
#include "tools/make_sample/music_timing.h"
#include "tools/make_sample/night_scene.h"
#include "tools/make_sample/noise_scene.h"
#include "tools/make_sample/passes_scene.h"
#include "tools/make_sample/project_builder.h"
#include "tools/make_sample/sample_projects.h"
#include "tools/make_sample/sequences_scene.h"
#include "tools/make_sample/stores_scene.h"
#include "tools/make_sample/swim_scene.h"
#include "tools/make_sample/targets_scene.h"
#include "tools/make_sample/textures_scene.h"

#include "base/direct_file_system.h"
#include "effect/nodes/color/color_property_nodes.h"
#include "effect/nodes/color/hsv_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"
#include "player/project/project.h"

#include <array>

namespace SampleProduction {

// For the slot names that the node classes declare.
using namespace Kyed::Effect;

namespace {

constexpr std::uint64_t sceneMs = 6000;
constexpr std::uint32_t beatsPerScene = sceneMs / beatMs;

constexpr std::uint64_t dawnStart = 0;
constexpr std::uint64_t pulseStart = 6000;
constexpr std::uint64_t bandsStart = 12000;
constexpr std::uint64_t medleyStart = 18000;
constexpr std::uint64_t chainStart = 24000;
// The scenes of the node families, one after the other between chain and dusk.
constexpr std::uint64_t nightStart = 30000;
constexpr std::uint64_t texturesStart = 36000;
constexpr std::uint64_t targetsStart = 42000;
constexpr std::uint64_t sequencesStart = 48000;
constexpr std::uint64_t noiseStart = 54000;
constexpr std::uint64_t blurStart = 60000;
constexpr std::uint64_t passesStart = 66000;
constexpr std::uint64_t hdrStart = 72000;
constexpr std::uint64_t storesStart = 78000;
constexpr std::uint64_t knotStart = 84000;
constexpr std::uint64_t envmapStart = 90000;
constexpr std::uint64_t metaballsStart = 96000;
constexpr std::uint64_t hexfieldStart = 102000;
constexpr std::uint64_t lightsStart = 108000;
constexpr std::uint64_t modelStart = 114000;
constexpr std::uint64_t swimStart = 120000;
constexpr std::uint64_t duskStart = 126000;

constexpr Span scene(std::uint64_t start) {
    return {start, sceneMs};
}

// Meter levels per meter (rows) and beat of the bar (columns).
constexpr std::array<std::array<float, 4>, 4> meterLevels = {{
    {1.0f, 0.55f, 0.8f, 0.45f},
    {0.6f, 0.9f, 0.5f, 0.75f},
    {0.85f, 0.4f, 1.0f, 0.6f},
    {0.5f, 0.7f, 0.65f, 0.95f},
}};

Node* note(ProjectBuilder& build, const std::string& text) {
    Node* made = build.node("note");
    build.setText(made, NoteNodeSlots::text, text);
    return made;
}

void styleBar(ProjectBuilder& build, Node* bar, std::vector<float> halfSize, float inset,
              std::vector<float> centre, std::vector<float> outline, std::vector<float> fill) {
    build.setVector(bar, SimpleProgressNodeSlots::halfSize, halfSize);
    build.setFloat(bar, SimpleProgressNodeSlots::inset, inset);
    build.setVector(bar, SimpleProgressNodeSlots::centre, centre);
    build.setHsv(bar, SimpleProgressNodeSlots::outline, outline);
    build.setHsv(bar, SimpleProgressNodeSlots::fill, fill);
}

// A clear whose colour comes from source.
Node* clearWith(ProjectBuilder& build, const std::string& name, Node* source) {
    Node* made = build.node("clear", name);
    build.connect(made, OldClearNodeSlots::colorInput, source);
    return made;
}

// A clear that draws nothing until its colour flag is switched on at flashAt for lengthMs.
Node* flashWith(ProjectBuilder& build, const std::string& name, Node* source) {
    Node* made = clearWith(build, name, source);
    build.setBool(made, OldClearNodeSlots::clearsColor, false);
    build.setBool(made, OldClearNodeSlots::clearsDepth, false);
    return made;
}

void animateFlash(ProjectBuilder& build, Kyed::MainTimeBlock& placed, Node* flash,
                  std::uint64_t sceneStart, std::uint64_t flashAt, std::uint64_t lengthMs) {
    build.animateBool(placed, flash, OldClearNodeSlots::clearsColor, scene(sceneStart),
                      {{sceneStart, false}, {flashAt, true}, {flashAt + lengthMs, false}});
}

// Each meter jumps to its level on every beat and falls back before the next one; shift picks
// another pattern for a second appearance.
void animateMeters(ProjectBuilder& build, Kyed::MainTimeBlock& placed,
                   const std::vector<Node*>& meters, std::uint64_t sceneStart,
                   std::uint32_t shift) {
    for (std::uint32_t m = 0; m < meters.size(); ++m) {
        std::vector<Key> keys;
        for (std::uint32_t beat = 0; beat < beatsPerScene; ++beat) {
            const float level = meterLevels[(m + shift) % 4][beat % 4];
            const std::uint64_t t = sceneStart + beat * beatMs;
            keys.push_back({t, {level}});
            keys.push_back({t + 400, {level * 0.25f}});
        }
        build.animate(placed, meters[m], SimpleProgressNodeSlots::fraction, scene(sceneStart),
                      Curve::Linear, keys);
    }
}

// One property held at one value (one per component) over a whole scene.
struct Still {
    Node* node;
    std::uint32_t index;
    std::vector<float> values;
};

void holdStills(ProjectBuilder& build, Kyed::MainTimeBlock& placed, std::uint64_t sceneStart,
                const std::vector<Still>& stills) {
    for (const Still& still : stills)
        build.animate(placed, still.node, still.index, scene(sceneStart), Curve::Hold,
                      {{sceneStart, still.values}});
}

// The switch's index on every beat: the beat's number plus the bar's, so that each bar starts
// one input further on and the index keeps growing past the last input.
void animateBeatIndex(ProjectBuilder& build, Kyed::MainTimeBlock& placed, Node* choice,
                      std::uint64_t sceneStart) {
    std::vector<std::pair<std::uint64_t, std::int32_t>> points;
    for (std::uint32_t beat = 0; beat < beatsPerScene; ++beat)
        points.push_back(
            {sceneStart + beat * beatMs, static_cast<std::int32_t>(beat + beat / beatsPerBar)});
    build.animateInt(placed, choice, SwitchNodeSlots::index, scene(sceneStart), points);
}

// On for the first half of every beat, except in the middle bar, where it is on for the second.
void animateBlink(ProjectBuilder& build, Kyed::MainTimeBlock& placed, Node* blink,
                  std::uint64_t sceneStart) {
    std::vector<std::pair<std::uint64_t, bool>> points;
    for (std::uint32_t beat = 0; beat < beatsPerScene; ++beat) {
        const bool offBeat = beat / beatsPerBar == 1;
        const std::uint64_t t = sceneStart + beat * beatMs;
        points.push_back({t, !offBeat});
        points.push_back({t + beatMs / 2, offBeat});
    }
    build.animateBool(placed, blink, ToggleNodeSlots::on, scene(sceneStart), points);
}

} // namespace

const std::vector<std::string>& sampleNodeKeys() {
    static const std::vector<std::string> keys = {
        "color",
        "color.a",
        "rgb",
        "rgba",
        "hsv",
        "hsva",
        "clear",
        "draw-seq",
        "sg-seq",
        "matrix-op-seq",
        "seq.pixel",
        "seq.pixelscene",
        "no-op",
        "note",
        "progress.simple",
        "link.draw",
        "switch",
        "toggle.draw",
        "colorfn.const.4",
        "colorfn.lerp",
        "colorfn.invert",
        "colorfn.blend.1",
        "link.colorfn",
        "colorfn.const.1",
        "colorfn.mul.in",
        "colorfn.gradient",
        "colorfn.curve",
        "tex.seq.blend",
        "theora.blend",
        "perlin.noise.2d.anim",
        "perlin.plasma.2d",
        "perlin.turb.2d",
        "perlin.noise.3d",
        "tex.2d",
        "tex.cube",
        "colorfn.mul.4",
        "colorfn.map.1",
        "sg-perspex",
        "matrix.apply",
        "matrix.xlate",
        "matrix.rotate.y",
        "skybox",
        "shader.vertex",
        "shader.fragment",
        "shader.link",
        "reflect.test",
        "twist-shiny",
        "blur.full.gauss",
        "blur.focus.gauss",
        "link.tex.2d",
        "fbo",
        "fbo.full",
        "envmap.draw",
        "envmap",
        "bar.envmap",
        "color-mask.scene",
        "spin2",
        "matrix.rotate.z",
        "static",
        "perlin.noise.2d",
        "matrix.scale",
        "noise.1d",
        "fade",
        "pixelate",
        "post.colormap.3",
        "colorfn.map.3",
        "colorfn.add.4",
        "hdr.4.2",
        "store-texture-2d",
        "load-texture-2d",
        "knot",
        "texfan",
        "metaballs",
        "shader.scene.patch",
        "hexfield",
        "matrix.rotate.x",
        "lt.ambient",
        "lt.dir",
        "lt.spot.shadow",
        "post.colormap.1",
        "ray.proj2",
        "lt.off",
        "lt.pt.variance",
        "ray.pt2",
        "lt.spot.variance",
        "kym-camera",
        "kym-scene",
        "project",
        "matrix.kym.camera",
        "aux.matrix",
        "link.matrix",
        "reflect.kym",
        "kym.diff",
        "kym.lt.shadow",
        "kym.lt",
        "kym.veld.warp",
        "kym.veld.bones",
    };
    return keys;
}

void buildSampleProject(Kyed::Project& project, const std::string& musicFile) {
    project.setAspectRatio(16, 9);
    project.setLength(sampleLengthMs);
    project.setMusicStart(0);
    if (!musicFile.empty()) {
        Kyen::DirectFileSystem hostFiles;
        project.setMusic(musicFile, hostFiles);
    }

    ProjectBuilder build(project);

    // ---- dawn ----
    Node* dawnPass = build.node("draw-seq", "dawn");
    Node* sky = build.node("hsv", "sky");
    build.setFloat(sky, HsvNodeSlots::hue, 0.66f);
    build.setFloat(sky, HsvNodeSlots::saturation, 0.8f);
    build.connect(dawnPass, SeqNodeSlots::sequence, clearWith(build, "sky clear", sky));
    Node* strips = build.node("draw-seq", "strips");
    std::vector<Node*> stripBars;
    for (int k = 0; k < 3; ++k) {
        Node* strip = build.node("progress.simple", "strip " + std::to_string(k + 1));
        const float hue = 0.07f + 0.03f * static_cast<float>(k);
        styleBar(build, strip, {1.5f, 0.02f}, 0, {0, -0.45f - 0.1f * static_cast<float>(k)},
                 {hue, 0.85f, 0.35f}, {hue, 0.8f, 0.95f});
        build.connect(strips, SeqNodeSlots::sequence, strip);
        stripBars.push_back(strip);
    }
    build.connect(dawnPass, SeqNodeSlots::sequence, strips);
    build.connect(dawnPass, SeqNodeSlots::sequence,
                  note(build, "dawn: an hsv sky clears the frame while three strips of light "
                              "grow one after the other"));
    Kyed::EffectGroup* dawn = build.effect("dawn", dawnPass, dawnPass);

    // ---- pulse ----
    Node* pulsePass = build.node("draw-seq", "pulse");
    Node* beatColour = build.node("rgb", "beat colour");
    build.setFloat(beatColour, RgbNodeSlots::red, 0.1f);
    build.setFloat(beatColour, RgbNodeSlots::green, 0.05f);
    build.setFloat(beatColour, RgbNodeSlots::blue, 0.2f);
    build.connect(pulsePass, SeqNodeSlots::sequence, beatColour); // drawn as a pass: a full clear
    Node* meterPass = build.node("draw-seq", "meters");
    std::vector<Node*> meters;
    const std::array<float, 4> meterHues = {0.0f, 0.12f, 0.5f, 0.75f};
    for (int k = 0; k < 4; ++k) {
        Node* meter = build.node("progress.simple", "meter " + std::to_string(k + 1));
        styleBar(build, meter, {0.3f, 0.06f}, 0.25f, {-1.05f + 0.7f * static_cast<float>(k), -0.1f},
                 {0, 0, 0.85f}, {meterHues[k], 0.7f, 0.95f});
        build.connect(meterPass, SeqNodeSlots::sequence, meter);
        meters.push_back(meter);
    }
    build.connect(pulsePass, SeqNodeSlots::sequence, meterPass);
    build.connect(pulsePass, SeqNodeSlots::sequence, build.node("no-op", "spare pass"));
    Kyed::EffectGroup* pulse = build.effect("pulse", pulsePass, pulsePass);

    // ---- bands ----
    Node* bandsPass = build.node("draw-seq", "bands");
    Node* bandHue = build.node("hsva", "band hue");
    build.setFloat(bandHue, HsvaNodeSlots::saturation, 0.75f);
    build.setFloat(bandHue, HsvaNodeSlots::value, 0.25f);
    build.setFloat(bandHue, HsvaNodeSlots::alpha, 1);
    build.connect(bandsPass, SeqNodeSlots::sequence, clearWith(build, "band clear", bandHue));
    Node* flashColour = build.node("color", "flash colour");
    build.setHsv(flashColour, ColorNodeSlots::color, {0.12f, 0.15f, 1});
    Node* chordFlash = flashWith(build, "chord flash", flashColour);
    build.connect(bandsPass, SeqNodeSlots::sequence, chordFlash);
    Node* metersAgain = build.node("link.draw", "meters again");
    build.link(metersAgain, meterPass);
    build.connect(bandsPass, SeqNodeSlots::sequence, metersAgain);
    build.connect(bandsPass, SeqNodeSlots::sequence,
                  note(build, "bands: the hue turns once around the circle; the meters of pulse "
                              "come back through a link"));
    Kyed::EffectGroup* bands = build.effect("bands", bandsPass, bandsPass);

    // ---- dusk ----
    Node* duskPass = build.node("draw-seq", "dusk");
    Node* duskColour = build.node("rgba", "dusk colour");
    build.setFloat(duskColour, RgbaNodeSlots::red, 0.6f);
    build.setFloat(duskColour, RgbaNodeSlots::green, 0.25f);
    build.setFloat(duskColour, RgbaNodeSlots::blue, 0.1f);
    build.setFloat(duskColour, RgbaNodeSlots::alpha, 1);
    build.connect(duskPass, SeqNodeSlots::sequence, clearWith(build, "dusk clear", duskColour));
    Node* tint = build.node("color.a", "flash tint");
    build.setHsv(tint, ColorAlphaNodeSlots::color, {0.95f, 0.5f, 0.9f, 1});
    Node* duskFlash = flashWith(build, "dusk flash", tint);
    build.connect(duskPass, SeqNodeSlots::sequence, duskFlash);
    Node* stripsAgain = build.node("link.draw", "strips again");
    build.link(stripsAgain, strips);
    build.connect(duskPass, SeqNodeSlots::sequence, stripsAgain);
    Node* stages = build.node("draw-seq", "stages");
    const std::array<const char*, 4> stageKeys = {"sg-seq", "matrix-op-seq", "seq.pixel",
                                                  "seq.pixelscene"};
    for (const char* key : stageKeys) {
        Node* outer = build.node(key, std::string(key) + " stages");
        build.connect(outer, SeqNodeSlots::sequence, build.node(key, std::string(key) + " part"));
        build.connect(stages, SeqNodeSlots::sequence, outer);
    }
    build.connect(stages, SeqNodeSlots::sequence,
                  note(build, "stages: the scene, matrix and pixel sequences draw nothing until "
                              "their streams get nodes"));
    build.connect(duskPass, SeqNodeSlots::sequence, stages);
    Kyed::EffectGroup* dusk = build.effect("dusk", duskPass, duskPass);

    // ---- medley: built after dusk, which it shows as well ----
    Node* medleyPass = build.node("draw-seq", "medley");
    Node* sceneChoice = build.node("switch", "scene on the beat");
    const std::array<std::pair<const char*, Node*>, 4> shownScenes = {{
        {"dawn again", dawnPass},
        {"pulse again", pulsePass},
        {"bands again", bandsPass},
        {"dusk again", duskPass},
    }};
    for (const auto& [name, pass] : shownScenes) {
        Node* again = build.node("link.draw", name);
        build.link(again, pass);
        build.connect(sceneChoice, SwitchNodeSlots::choices, again);
    }
    build.connect(medleyPass, SeqNodeSlots::sequence, sceneChoice);
    Node* blink = build.node("toggle.draw", "blink");
    Node* beatFrame = build.node("progress.simple", "beat frame");
    styleBar(build, beatFrame, {1.7f, 0.95f}, 0, {0, 0}, {0, 0, 1}, {0, 0, 1});
    build.connect(blink, ToggleNodeSlots::toggled, beatFrame);
    build.connect(medleyPass, SeqNodeSlots::sequence, blink);
    build.connect(medleyPass, SeqNodeSlots::sequence,
                  note(build, "medley: the four scenes held still, one per beat through a "
                              "switch; a white frame blinks through a toggle"));
    Kyed::EffectGroup* medley = build.effect("medley", medleyPass, medleyPass);

    // ---- overlay ----
    Node* overlayPass = build.node("draw-seq", "overlay");
    Node* songBar = build.node("progress.simple", "song progress");
    styleBar(build, songBar, {0.5f, 0.015f}, 0.35f, {0, -0.9f}, {0, 0, 0.6f}, {0, 0, 0.95f});
    build.connect(overlayPass, SeqNodeSlots::sequence, songBar);
    build.connect(overlayPass, SeqNodeSlots::sequence,
                  note(build, "overlay: the bar follows the song, one block per scene"));
    Kyed::EffectGroup* overlay = build.effect("song progress", overlayPass, overlayPass);

    // ---- timeline ----
    Kyed::MainChannel* scenes = build.channel("scenes");
    Kyed::MainChannel* overlayChannel = build.channel("overlay");

    Kyed::MainTimeBlock& dawnBlock = build.place(scenes, dawn, dawnStart, sceneMs);
    const Span dawnSpan = scene(dawnStart);
    build.animate(dawnBlock, sky, HsvNodeSlots::hue, dawnSpan, Curve::Smooth,
                  {{0, {0.66f}}, {5999, {0.58f}}});
    build.animate(dawnBlock, sky, HsvNodeSlots::saturation, dawnSpan, Curve::Smooth,
                  {{0, {0.8f}}, {5999, {0.55f}}});
    build.animate(dawnBlock, sky, HsvNodeSlots::value, dawnSpan, Curve::Smooth,
                  {{0, {0}}, {2500, {0.2f}}, {5999, {0.3f}}});
    for (std::uint64_t k = 0; k < stripBars.size(); ++k) {
        build.animate(dawnBlock, stripBars[k], SimpleProgressNodeSlots::fraction, dawnSpan,
                      Curve::Smooth, {{1000 + 600 * k, {0}}, {4000 + 600 * k, {1}}});
    }

    Kyed::MainTimeBlock& pulseBlock = build.place(scenes, pulse, pulseStart, sceneMs);
    // A bright colour on every beat, fading to a dim one; warmer over C, colder over G.
    std::vector<Key> reds, greens, blues;
    for (std::uint32_t beat = 0; beat < beatsPerScene; ++beat) {
        const std::uint64_t t = pulseStart + beat * beatMs;
        const bool overC = beat < beatsPerScene / 2;
        reds.push_back({t, {overC ? 0.55f : 0.25f}});
        reds.push_back({t + 250, {overC ? 0.2f : 0.1f}});
        greens.push_back({t, {overC ? 0.15f : 0.2f}});
        greens.push_back({t + 250, {overC ? 0.05f : 0.08f}});
        blues.push_back({t, {overC ? 0.35f : 0.6f}});
        blues.push_back({t + 250, {overC ? 0.15f : 0.25f}});
    }
    const Span pulseSpan = scene(pulseStart);
    build.animate(pulseBlock, beatColour, RgbNodeSlots::red, pulseSpan, Curve::Linear, reds);
    build.animate(pulseBlock, beatColour, RgbNodeSlots::green, pulseSpan, Curve::Linear, greens);
    build.animate(pulseBlock, beatColour, RgbNodeSlots::blue, pulseSpan, Curve::Linear, blues);
    animateMeters(build, pulseBlock, meters, pulseStart, 0);

    Kyed::MainTimeBlock& bandsBlock = build.place(scenes, bands, bandsStart, sceneMs);
    build.animate(bandsBlock, bandHue, HsvaNodeSlots::hue, scene(bandsStart), Curve::Linear,
                  {{bandsStart, {0}}, {bandsStart + sceneMs - 1, {1}}});
    build.animate(bandsBlock, bandHue, HsvaNodeSlots::value, scene(bandsStart), Curve::Smooth,
                  {{bandsStart, {0.25f}}, {15000, {0.35f}}, {bandsStart + sceneMs - 1, {0.22f}}});
    build.animate(bandsBlock, flashColour, ColorNodeSlots::color, scene(bandsStart), Curve::Smooth,
                  {{bandsStart, {0.12f, 0.15f, 1}}, {bandsStart + sceneMs - 1, {0.55f, 0.2f, 1}}});
    animateFlash(build, bandsBlock, chordFlash, bandsStart, 15000, 120);
    animateMeters(build, bandsBlock, meters, bandsStart, 2);

    Kyed::MainTimeBlock& medleyBlock = build.place(scenes, medley, medleyStart, sceneMs);
    animateBeatIndex(build, medleyBlock, sceneChoice, medleyStart);
    animateBlink(build, medleyBlock, blink, medleyStart);
    // Every scene shown as a still, whatever its own block left: its colours at a bright moment,
    // the strips full, the meters at the levels of a bar's first beat, no flashes.
    std::vector<Still> stills = {
        {sky, HsvNodeSlots::hue, {0.6f}},           {sky, HsvNodeSlots::saturation, {0.6f}},
        {sky, HsvNodeSlots::value, {0.3f}},         {beatColour, RgbNodeSlots::red, {0.55f}},
        {beatColour, RgbNodeSlots::green, {0.15f}}, {beatColour, RgbNodeSlots::blue, {0.35f}},
        {bandHue, HsvaNodeSlots::hue, {0.33f}},     {bandHue, HsvaNodeSlots::value, {0.35f}},
        {duskColour, RgbaNodeSlots::red, {0.6f}},   {duskColour, RgbaNodeSlots::green, {0.25f}},
        {duskColour, RgbaNodeSlots::blue, {0.1f}},
    };
    for (Node* strip : stripBars)
        stills.push_back({strip, SimpleProgressNodeSlots::fraction, {1}});
    for (std::uint32_t m = 0; m < meters.size(); ++m)
        stills.push_back({meters[m], SimpleProgressNodeSlots::fraction, {meterLevels[m][0]}});
    holdStills(build, medleyBlock, medleyStart, stills);
    for (Node* flash : {chordFlash, duskFlash})
        build.animateBool(medleyBlock, flash, OldClearNodeSlots::clearsColor, scene(medleyStart),
                          {{medleyStart, false}});

    Kyed::MainTimeBlock& duskBlock = build.place(scenes, dusk, duskStart, sceneMs);
    const Span duskSpan = scene(duskStart);
    const std::uint64_t duskEnd = duskStart + sceneMs - 1;
    const std::uint64_t duskTurn = duskStart + sceneMs / 2; // the last chord
    build.animate(duskBlock, duskColour, RgbaNodeSlots::red, duskSpan, Curve::Smooth,
                  {{duskStart, {0.6f}}, {duskTurn, {0.45f}}, {duskEnd, {0}}});
    build.animate(duskBlock, duskColour, RgbaNodeSlots::green, duskSpan, Curve::Smooth,
                  {{duskStart, {0.25f}}, {duskTurn, {0.12f}}, {duskEnd, {0}}});
    build.animate(duskBlock, duskColour, RgbaNodeSlots::blue, duskSpan, Curve::Smooth,
                  {{duskStart, {0.1f}}, {duskTurn, {0.2f}}, {duskEnd, {0}}});
    build.animate(duskBlock, tint, ColorAlphaNodeSlots::color, duskSpan, Curve::Smooth,
                  {{duskStart, {0.95f, 0.5f, 0.9f, 1}}, {duskEnd, {0.75f, 0.6f, 0.9f, 1}}});
    animateFlash(build, duskBlock, duskFlash, duskStart, duskTurn, 100);
    for (std::uint64_t k = 0; k < stripBars.size(); ++k) {
        build.animate(duskBlock, stripBars[k], SimpleProgressNodeSlots::fraction, duskSpan,
                      Curve::Smooth,
                      {{duskStart + 500 + 400 * k, {1}}, {duskStart + 4500 + 400 * k, {0}}});
    }

    placeChainScene(build, scenes, chainStart, sceneMs, beatMs);
    placeNightScene(build, scenes, nightStart, sceneMs);
    placeTexturesScene(build, scenes, texturesStart, sceneMs);
    placeTargetsScene(build, scenes, targetsStart, sceneMs);
    placeSequencesScene(build, scenes, sequencesStart, sceneMs);
    placeNoiseScene(build, scenes, noiseStart, sceneMs, beatMs);
    placeBlurScene(build, scenes, blurStart, sceneMs, beatMs);
    placePassesScene(build, scenes, passesStart, sceneMs, beatMs);
    placeEnvMapScene(build, scenes, envmapStart, sceneMs);
    placeHdrScene(build, scenes, hdrStart, sceneMs);
    placeStoresScene(build, scenes, storesStart, sceneMs);
    placeKnotScene(build, scenes, knotStart, sceneMs, beatMs);
    placeMetaBallsScene(build, scenes, metaballsStart, sceneMs, beatMs);
    placeHexFieldScene(build, scenes, hexfieldStart, sceneMs, beatMs);
    placeLightsScene(build, scenes, lightsStart, sceneMs, beatMs, chordMs);
    placeModelScene(build, scenes, modelStart, sceneMs, beatMs);
    placeSwimScene(build, scenes, swimStart, sceneMs);

    for (std::uint64_t start = 0; start < sampleLengthMs; start += sceneMs) {
        Kyed::MainTimeBlock& placed = build.place(overlayChannel, overlay, start, sceneMs);
        const std::uint64_t last = start + sceneMs - 1;
        const float whole = static_cast<float>(sampleLengthMs - 1);
        build.animate(placed, songBar, SimpleProgressNodeSlots::fraction, scene(start),
                      Curve::Linear,
                      {{start, {static_cast<float>(start) / whole}},
                       {last, {static_cast<float>(last) / whole}}});
    }

    build.finish();
}

} // namespace SampleProduction
