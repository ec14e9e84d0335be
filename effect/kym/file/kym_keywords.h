#pragma once
// The words of the .kym format, shared by the reader and Kym::KymWriter so that the two can never
// disagree on a spelling. Keywords are case-sensitive and compared whole.

#include <cstddef>

namespace Kyed::Effect::Kym {

// The three bytes at the start of a file.
namespace Magic {
constexpr const char* text = "KYM";
constexpr const char* binary = "KBM";
constexpr std::size_t size = 3;
} // namespace Magic

namespace Keyword {
// Sections of a scene.
constexpr const char* scene = "scene";
constexpr const char* end = "end";
constexpr const char* mesh = "mesh";
constexpr const char* camera = "camera";
constexpr const char* lamp = "lamp";
constexpr const char* curve = "curve";
constexpr const char* track = "track";
constexpr const char* vertexShaders = "vshaders";
constexpr const char* fragmentShaders = "fshaders";
constexpr const char* materials = "materials";
constexpr const char* markers = "markers";
constexpr const char* animBounds = "anim_bounds";
constexpr const char* fps = "fps";
constexpr const char* activeCamera = "active_camera";

// The object block that starts a mesh, camera, lamp and curve.
constexpr const char* anim = "anim";
constexpr const char* layers = "layers";
constexpr const char* location = "loc";
constexpr const char* rotation = "rot";
constexpr const char* size = "size";

// Cameras.
constexpr const char* perspective = "persp";
constexpr const char* orthographic = "ortho";
constexpr const char* fovy = "fovy";
constexpr const char* scale = "scale";
constexpr const char* clip = "clip";
constexpr const char* up = "up";

// Lamps.
constexpr const char* type = "type";
constexpr const char* color = "color";
constexpr const char* colorLinear = "color_linear";
constexpr const char* energy = "energy";
constexpr const char* distance = "distance";
constexpr const char* linear = "linear";
constexpr const char* quadratic = "quadratic";
constexpr const char* spotBlend = "spotblend";
constexpr const char* spotSize = "spotsize";

// Path curves.
constexpr const char* points = "points";

// Bones.
constexpr const char* bone = "bone";
constexpr const char* index = "index";
constexpr const char* matrix = "matrix";
constexpr const char* binding = "binding";
constexpr const char* euler = "euler";
constexpr const char* children = "children";

// Meshes.
constexpr const char* bounds = "bounds";
constexpr const char* bones = "bones";
constexpr const char* uvLayers = "uv_layers";
constexpr const char* vertices = "vertices";
constexpr const char* faces = "faces";
} // namespace Keyword

// Material keywords.
namespace MaterialKeyword {
constexpr const char* ambient = "amb";
constexpr const char* diffuse = "dif";
constexpr const char* diffuseLinear = "dif_linear";
constexpr const char* diffuseIntensity = "dif_int";
constexpr const char* alpha = "alpha";
constexpr const char* specular = "spec";
constexpr const char* specularLinear = "spec_linear";
constexpr const char* shine = "shine";
constexpr const char* hardness = "hard";
constexpr const char* emit = "emit";
constexpr const char* shader = "shader";
constexpr const char* shaderFile = "shaderfile";
constexpr const char* vertexFile = "vertexfile";
constexpr const char* fragmentFile = "fragmentfile";
constexpr const char* vertexObject = "vertexobj";
constexpr const char* fragmentObject = "fragmentobj";
constexpr const char* sphereMap = "spheremap";
constexpr const char* reflectionSphereMap = "flecspheremap";
constexpr const char* reflectivity = "reflectivity";
constexpr const char* refractivity = "refractivity";
constexpr const char* refractionRatio = "fracratio";
constexpr const char* alphaTest = "alpha_test";
constexpr const char* bumpScale = "bump_scale";
constexpr const char* end = Keyword::end;
} // namespace MaterialKeyword

// The material switches, by flag bit: each takes an i32, nonzero sets the bit.
struct MaterialSwitch {
    const char* keyword;
    unsigned bit;
};
constexpr MaterialSwitch materialSwitches[] = {
    {"twosided", 0},      {"shadowtwosided", 1},   {"fakefresnel", 2},
    {"parallax", 3},      {"flecsphere", 4},       {"fleccube", 5},
    {"flecplane", 6},     {"fraccube", 7},         {"b_amb", 8},
    {"b_dif", 9},         {"b_spec", 10},          {"b_emit", 11},
    {"b_alpha_test", 12}, {"compress_texture", 13}, {"compress_light", 14},
    {"compress_bump", 15}, {"compress_normal", 16}, {"compress_env", 17},
};

// Shading models of "shader".
namespace ShadingWord {
constexpr const char* gouraud = "gouraud";
constexpr const char* standard = "default";
constexpr const char* phong = "phong";
} // namespace ShadingWord

// Lamp types of "type", by number.
constexpr const char* lampTypeWords[] = {"lamp", "sun", "spot", "hemi", "area", "photon"};

// Animation curves: type words, wrap words, channel names by number and the key modes of "dyn".
namespace CurveWord {
constexpr const char* dynamic = "dyn";
constexpr const char* constant = "const";
constexpr const char* linear = "linear";
constexpr const char* bezier = "bezier";
constexpr const char* wrapConstant = "const";
constexpr const char* wrapCyclic = "cyclic";
constexpr const char* modeConstant = "c";
constexpr const char* modeLinear = "l";
constexpr const char* modeBezier = "b";
} // namespace CurveWord

constexpr const char* channelNames[] = {"LocX",   "LocY",   "LocZ",   "RotX",  "RotY",
                                        "RotZ",   "ScaleX", "ScaleY", "ScaleZ", "QuatX",
                                        "QuatY",  "QuatZ",  "QuatW",  "Lens"};
constexpr int channelCount = sizeof channelNames / sizeof channelNames[0];

} // namespace Kyed::Effect::Kym
