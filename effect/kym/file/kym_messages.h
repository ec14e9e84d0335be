#pragma once
// The texts of every .kym reading error, in one table: the reading functions' names that fill %1%
// and the message patterns, with a formatter that fills %1%, %2%, ... in the manner of Boost.Format.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kyed::Effect::Kym {

// The reading functions, as the messages name them.
namespace Reader {
constexpr const char* loadKym =
    "const ScenePtr Kyed::Effect::Kym::loadKym(const char *, const Kyen::FileSystem &)";
constexpr const char* scene =
    "static const ScenePtr Kyed::Effect::Kym::Scene::deserialize(Kyed::DemoReader &, const "
    "Kyed::Effect::Kym::Scene::CacheKey &)";
constexpr const char* camera =
    "static Kyed::Effect::Kym::Camera *Kyed::Effect::Kym::Camera::deserialize(Kyed::DemoReader &)";
constexpr const char* lamp =
    "static Kyed::Effect::Kym::Lamp *Kyed::Effect::Kym::Lamp::deserialize(Kyed::DemoReader &)";
constexpr const char* curve =
    "static Kyed::Effect::Kym::Curve *Kyed::Effect::Kym::Curve::deserialize(Kyed::DemoReader &)";
constexpr const char* bone =
    "static Kyed::Effect::Kym::Bone *Kyed::Effect::Kym::Bone::deserialize(Kyed::DemoReader &)";
constexpr const char* mesh =
    "static Kyed::Effect::Kym::Mesh *Kyed::Effect::Kym::Mesh::deserialize(Kyed::DemoReader &, "
    "Kyed::Effect::Kym::LoadContext &)";
constexpr const char* material =
    "static Kyed::Effect::Kym::Material *Kyed::Effect::Kym::Material::deserialize(Kyed::DemoReader "
    "&, Kyed::Effect::Kym::LoadContext &)";
constexpr const char* ipoCurve =
    "static Kyed::Effect::Kym::IpoCurve *Kyed::Effect::Kym::IpoCurve::deserialize(Kyed::DemoReader "
    "&)";
constexpr const char* ipoCurveHeader =
    "void Kyed::Effect::Kym::IpoCurve::deserializeHeader(Kyed::DemoReader &)";
constexpr const char* ipoCurveConst =
    "static Kyed::Effect::Kym::IpoCurveConst "
    "*Kyed::Effect::Kym::IpoCurveConst::deserialize(Kyed::DemoReader &)";
constexpr const char* ipoCurveLinear =
    "static Kyed::Effect::Kym::IpoCurveLinear "
    "*Kyed::Effect::Kym::IpoCurveLinear::deserialize(Kyed::DemoReader &)";
constexpr const char* ipoCurveBezier =
    "static Kyed::Effect::Kym::IpoCurveBezier "
    "*Kyed::Effect::Kym::IpoCurveBezier::deserialize(Kyed::DemoReader &)";
constexpr const char* ipoCurveDynamic =
    "static Kyed::Effect::Kym::IpoCurveDynamic "
    "*Kyed::Effect::Kym::IpoCurveDynamic::deserialize(Kyed::DemoReader &)";
} // namespace Reader

// The message patterns.
namespace Message {
constexpr const char* fileOpenFailed = "file open failed";
constexpr const char* incorrectMagic = "incorrect magic";
constexpr const char* unknownCommand = "%1%: unknown command '%2%'";
constexpr const char* unknownLampType = "%1%: unknown lamp type '%2%'";
constexpr const char* unknownMaterial = "%1%: unknown material '%2%'";
constexpr const char* tooManyVertices = "%1%: too many vertices (%2%)";
constexpr const char* tooManyBones = "%1%: %2%: more bones than allowed (%3% > %4%)";
constexpr const char* unknownCurveType = "%1%: unknown curve type '%2%'";
constexpr const char* unknownCurveWrap = "%1%: unknown curve wrap type '%2%'";
constexpr const char* unknownCurveName = "%1%: unknown curve name '%2%'";
constexpr const char* emptyCurve = "%1%: ipo length < 1";
constexpr const char* unknownEvalType = "%1%: unknown eval_type";
constexpr const char* unknownShaderType = "%1%: unknown shader type '%2%'";
constexpr const char* unknownVertexShader = "%1%: unknown vertex shader '%2%'";
constexpr const char* unknownFragmentShader = "%1%: unknown fragment shader '%2%'";
constexpr const char* linkFailed = "%1%: %2%";
// Damaged files that the format itself does not check.
constexpr const char* badStride = "%1%: bad vertex stride (%2%)";
constexpr const char* strideTooSmall = "%1%: %2%: vertex stride too small for its layers (%3%)";
constexpr const char* bonesAfterVertices = "%1%: %2%: bones after vertices";
constexpr const char* faceIndexOutOfRange = "%1%: %2%: face index out of range (%3%)";
constexpr const char* materialIndexOutOfRange = "%1%: %2%: material index out of range (%3%)";
constexpr const char* boneIndexOutOfRange = "%1%: %2%: bone index out of range (%3%)";
constexpr const char* tooManyTextures = "%1%: %2%: too many textures (%3%)";
constexpr const char* bonesTooDeep = "%1%: bones nested deeper than %2%";
constexpr const char* notFinite = "%1%: value of '%2%' not finite";
constexpr const char* keyNotFinite = "%1%: key not finite";
} // namespace Message

// pattern with %1%, %2%, ... replaced by the values in order; a placeholder without a value is
// kept as it is, and "%%" gives one '%'.
std::string formatMessage(const char* pattern, const std::vector<std::string>& values);

// Throws std::runtime_error with the formatted message. The arguments are the reading function,
// numbers and words or names read from the file; each goes in with the bytes outside printable
// ASCII escaped (printableName), so that a damaged name cannot split the report into lines or
// reach the terminal as control bytes.
[[noreturn]] void fail(const char* pattern, std::initializer_list<std::string> arguments);

} // namespace Kyed::Effect::Kym
