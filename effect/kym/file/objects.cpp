// The object block and the records that need nothing of the load context: cameras, lamps, path
// curves and bones.

#include "base/colour_space.h"
#include "base/demo_reader.h"
#include "effect/core/graph/record_limits.h"
#include "effect/kym/file/kym_keywords.h"
#include "effect/kym/file/kym_messages.h"
#include "effect/kym/file/read_values.h"
#include "effect/kym/file/records.h"
#include "gfx/binding/gl_features.h"

#include <algorithm>
#include <iterator>

namespace Kyed::Effect::Kym {

namespace {

// An "anim" entry: kept unless it ended without keys, which counts as no curve at all.
void readCurveInto(DemoReader& reader, IpoCurves& curves) {
    std::unique_ptr<IpoCurve> curve = IpoCurve::deserialize(reader);
    if (curve->keyCount() != 0)
        curves.push_back(std::move(curve));
}

Vector4 rgbColor(const std::array<float, 3>& rgb) {
    return {rgb[0], rgb[1], rgb[2], 1};
}

Vector4 converted(const Vector4& color, Kyen::Rgba (*conversion)(Kyen::Rgba)) {
    const Kyen::Rgba result = conversion({color[0], color[1], color[2], color[3]});
    return {result.r, result.g, result.b, result.a};
}

// Four columns of x, y, z; the fourth row stays 0, 0, 0, 1.
Matrix4 readColumns(DemoReader& reader, const char* keyword) {
    const auto values = readFiniteFloats<12>(reader, Reader::bone, keyword);
    Matrix4 matrix = identityMatrix4;
    // The file gives three values to a column while the matrix holds four, so the two indices
    // drift apart: value 7 is column 2, row 1, and lands in element 9.
    for (std::size_t column = 0; column < 4; ++column) {
        for (std::size_t row = 0; row < 3; ++row)
            matrix[4 * column + row] = values[3 * column + row];
    }
    return matrix;
}

} // namespace

Object::~Object() = default;

// Reads what cameras, lamps, curves and meshes have in common: the name, then keywords in any
// order until one it does not know. That word has already left the stream, so it is returned and
// the caller must treat it as its own first keyword. Repeated anim entries add curves; for the
// other keywords the last value stands.
std::string Object::deserializeBlock(DemoReader& reader, const char* function) {
    name = readWord(reader);
    std::string keyword;
    for (;;) {
        keyword = readWord(reader);
        if (keyword == Keyword::anim)
            readCurveInto(reader, curves);
        else if (keyword == Keyword::layers)
            layers = readScalar<std::uint32_t>(reader);
        else if (keyword == Keyword::location)
            location = readFiniteFloats<3>(reader, function, Keyword::location);
        else if (keyword == Keyword::rotation)
            rotation = readFiniteFloats<3>(reader, function, Keyword::rotation);
        else if (keyword == Keyword::size)
            size = readFiniteFloats<3>(reader, function, Keyword::size);
        else
            break;
    }
    // The range is taken from the object's own curves. Equal ends, such as 0 and 0, count as no
    // range in MeshReader::takeInBoneFrames(), which then uses that of the bones.
    firstFrame = 0;
    lastFrame = 0;
    curveFrameRange(curves, firstFrame, lastFrame);
    return keyword;
}

std::unique_ptr<Camera> Camera::deserialize(DemoReader& reader) {
    auto camera = std::make_unique<Camera>();
    // Starts with the word the object block stopped at. An object keyword placed after a camera
    // keyword is unknown here and ends the load.
    for (std::string keyword = camera->deserializeBlock(reader, Reader::camera);
         keyword != Keyword::end; keyword = readWord(reader)) {
        // Perspective is stored as 0 and orthographic as 1, and the later of two such words wins.
        // fovy and scale are accepted under either projection.
        if (keyword == Keyword::perspective)
            camera->projection = 0;
        else if (keyword == Keyword::orthographic)
            camera->projection = 1;
        else if (keyword == Keyword::fovy)
            camera->fovy = readScalar<float>(reader);
        else if (keyword == Keyword::scale)
            camera->scale = readScalar<float>(reader);
        else if (keyword == Keyword::clip) {
            const auto clip = readFloats<2>(reader);
            camera->clipNear = clip[0];
            camera->clipFar = clip[1];
        } else if (keyword == Keyword::up)
            camera->up = readFloats<3>(reader);
        else
            fail(Message::unknownCommand, {Reader::camera, keyword});
    }
    return camera;
}

std::unique_ptr<Lamp> Lamp::deserialize(DemoReader& reader) {
    auto lamp = std::make_unique<Lamp>();
    for (std::string keyword = lamp->deserializeBlock(reader, Reader::lamp);
         keyword != Keyword::end; keyword = readWord(reader)) {
        if (keyword == Keyword::type) {
            const std::string word = readWord(reader);
            // The stored type is the word's position in lampTypeWords, so the third word gives 2,
            // and reordering that table would change the numbers users of lamp->type see.
            const auto found = std::find_if(std::begin(lampTypeWords), std::end(lampTypeWords),
                                            [&word](const char* type) { return word == type; });
            if (found == std::end(lampTypeWords))
                fail(Message::unknownLampType, {Reader::lamp, word});
            lamp->type = static_cast<std::int32_t>(found - std::begin(lampTypeWords));
        } else if (keyword == Keyword::color) {
            lamp->color = rgbColor(readFloats<3>(reader));
            // Both colour keywords end in the space hasSrgbTextures() calls for: linear when it is
            // true, sRGB when it is false. The choice is made while loading, so a lamp already
            // read does not follow a later change of that answer.
            if (hasSrgbTextures())
                lamp->color = converted(lamp->color, srgbToLinear);
        } else if (keyword == Keyword::colorLinear) {
            lamp->color = rgbColor(readFloats<3>(reader));
            // The mirror of the case above: linear input already fits when sRGB textures are in
            // use and is encoded when they are not.
            if (!hasSrgbTextures())
                lamp->color = converted(lamp->color, linearToSrgb);
        } else if (keyword == Keyword::energy) {
            lamp->energy = readScalar<float>(reader);
        } else if (keyword == Keyword::distance) {
            lamp->distance = readScalar<float>(reader);
        } else if (keyword == Keyword::linear) {
            lamp->linear = readScalar<float>(reader);
        } else if (keyword == Keyword::quadratic) {
            lamp->quadratic = readScalar<float>(reader);
        } else if (keyword == Keyword::spotBlend) {
            lamp->spotBlend = readScalar<float>(reader);
        } else if (keyword == Keyword::spotSize) {
            lamp->spotSize = readScalar<float>(reader);
        } else {
            fail(Message::unknownCommand, {Reader::lamp, keyword});
        }
    }
    return lamp;
}

std::unique_ptr<Curve> Curve::deserialize(DemoReader& reader) {
    auto curve = std::make_unique<Curve>();
    for (std::string keyword = curve->deserializeBlock(reader, Reader::curve);
         keyword != Keyword::end; keyword = readWord(reader)) {
        // The object block has taken the common keywords, so points is the one section left. A
        // further points section appends to the same list.
        if (keyword != Keyword::points)
            fail(Message::unknownCommand, {Reader::curve, keyword});
        const auto count = readScalar<std::uint32_t>(reader);
        reserveForRecord(curve->points, count);
        for (std::uint32_t i = 0; i < count; ++i)
            curve->points.push_back(readFiniteFloats<4>(reader, Reader::curve, Keyword::points));
    }
    return curve;
}

std::unique_ptr<Bone> Bone::deserialize(DemoReader& reader, int depth) {
    // Tested before the bone is made, so nested children cannot drive the recursion past maxDepth;
    // a bone exactly at that depth is accepted. The limit also bounds the mesh reader's recursive
    // walks over the finished tree.
    if (depth > maxDepth)
        fail(Message::bonesTooDeep, {Reader::bone, std::to_string(maxDepth)});
    auto bone = std::make_unique<Bone>();
    // A bone has no object block: its name comes under a keyword of its own, and keywords may
    // stand in any order up to this bone's end.
    for (std::string keyword = readWord(reader); keyword != Keyword::end;
         keyword = readWord(reader)) {
        if (keyword == Keyword::bone) {
            bone->name = readWord(reader);
        } else if (keyword == Keyword::index) {
            bone->index = static_cast<std::int16_t>(readScalar<std::int32_t>(reader));
        } else if (keyword == Keyword::anim) {
            readCurveInto(reader, bone->curves);
        } else if (keyword == Keyword::matrix) {
            bone->matrix = readColumns(reader, Keyword::matrix);
        } else if (keyword == Keyword::binding) {
            bone->binding = readColumns(reader, Keyword::binding);
        } else if (keyword == Keyword::location) {
            bone->location = readFiniteFloats<3>(reader, Reader::bone, Keyword::location);
        } else if (keyword == Keyword::rotation) {
            bone->rotation = readFiniteFloats<4>(reader, Reader::bone, Keyword::rotation);
            // Four zeros cannot be normalized as a quaternion and describe no rotation, so the
            // identity 0, 0, 0, 1 takes their place.
            if (bone->rotation == Vector4{0, 0, 0, 0})
                bone->rotation = {0, 0, 0, 1};
        } else if (keyword == Keyword::euler) {
            bone->euler = readFiniteFloats<3>(reader, Reader::bone, Keyword::euler);
        } else if (keyword == Keyword::size) {
            bone->size = readFiniteFloats<3>(reader, Reader::bone, Keyword::size);
        } else if (keyword == Keyword::children) {
            const auto count = readScalar<std::uint32_t>(reader);
            reserveForRecord(bone->children, count);
            // A child's record consumes its own end keyword, so after count children the stream is
            // back inside this bone, whose loop runs on to its own end.
            for (std::uint32_t i = 0; i < count; ++i)
                bone->children.push_back(Bone::deserialize(reader, depth + 1));
        } else {
            fail(Message::unknownCommand, {Reader::bone, keyword});
        }
    }
    return bone;
}

} // namespace Kyed::Effect::Kym
