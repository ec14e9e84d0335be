#pragma once
// Kym::KymWriter: writes .kym files token by token in either encoding, from the same keyword table
// the reader uses. Any sequence of tokens can be written, damaged files included; helpers write
// the larger records (curves, skeletons, vertex and face data) in the layout the reader expects.

#include "effect/kym/file/kym_keywords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Kyed {
class DemoWriter;
}

namespace Kyed::Effect::Kym {

enum class KymEncoding { Text, Binary };

// One key of an animation curve; handles and mode are written for "bezier" and "dyn" curves.
struct KymKey {
    float frame = 0;
    float value = 0;
    float leftX = 0, leftY = 0;
    float rightX = 0, rightY = 0;
    const char* mode = CurveWord::modeBezier;
};

struct KymCurve {
    const char* type = CurveWord::linear;
    const char* wrap = CurveWord::wrapConstant;
    const char* channel = "LocX";
    std::vector<KymKey> keys;
};

// A bone record with its children; absent values are not written.
struct KymBone {
    KymBone() = default;
    explicit KymBone(std::string name, std::optional<std::int32_t> index = {})
        : name(std::move(name)), index(index) {}

    std::string name;
    std::optional<std::int32_t> index;
    std::optional<std::array<float, 12>> matrix;  // four columns of x, y, z
    std::optional<std::array<float, 12>> binding;
    std::optional<std::array<float, 3>> location;
    std::optional<std::array<float, 4>> rotation; // quaternion x, y, z, w
    std::optional<std::array<float, 3>> euler;    // degrees about x, y, z
    std::optional<std::array<float, 3>> size;
    std::vector<KymCurve> curves;
    std::vector<KymBone> children;
};

// A range header of "faces": its face count, material index and texture slot names.
struct KymRange {
    std::uint32_t faceCount = 0;
    std::uint32_t material = 0;
    std::vector<std::string> slots;
};

class KymWriter {
public:
    explicit KymWriter(KymEncoding encoding);
    ~KymWriter();
    KymWriter(const KymWriter&) = delete;
    KymWriter& operator=(const KymWriter&) = delete;

    KymEncoding encoding() const { return encoding_; }

    // The magic of the encoding ("KYM" or "KBM").
    KymWriter& magic();
    // Bytes as they are, with no size or separator (a foreign magic, a torn tail).
    KymWriter& raw(const std::string& bytes);
    // One string token (keywords, names, sources).
    KymWriter& word(const std::string& text);
    KymWriter& u32(std::uint32_t value);
    KymWriter& i32(std::int32_t value);
    KymWriter& f32(float value);
    KymWriter& floats(std::initializer_list<float> values);
    KymWriter& floats(const float* values, std::size_t count);
    KymWriter& byte(std::uint8_t value);

    // "scene" and the name, after the magic.
    KymWriter& beginScene(const std::string& name);
    // A keyword and the name of an object record ("mesh", "camera", "lamp", "curve").
    KymWriter& beginObject(const char* keyword, const std::string& name);
    KymWriter& end() { return word(Keyword::end); }

    // "anim" and the curve.
    KymWriter& curve(const KymCurve& curve);
    // One bone record with its children, up to its "end".
    KymWriter& bone(const KymBone& bone);
    // "bones", the count and the records.
    KymWriter& bones(const std::vector<KymBone>& roots);
    // "vertices" with stride slots a vertex taken from slots (count = slots / stride).
    KymWriter& vertices(std::uint32_t stride, const std::vector<float>& slots);
    // "vertices" of a skinned mesh: stride - 5 floats a vertex from slots, then its four bone
    // bytes and four weights.
    KymWriter& skinnedVertices(std::uint32_t stride, const std::vector<float>& slots,
                               const std::vector<std::uint8_t>& boneBytes,
                               const std::vector<float>& weights);
    // "faces": the range headers, then the corners of every face.
    KymWriter& faces(const std::vector<KymRange>& ranges,
                     const std::vector<std::array<std::uint32_t, 3>>& corners);
    // A counted list of words after a keyword ("materials" of a mesh, "uv_layers").
    KymWriter& words(const char* keyword, const std::vector<std::string>& list);
    // "materials" of the scene: each material's body writes its keywords; "end" follows each.
    template <class Body> KymWriter& materials(std::uint32_t count, Body&& body) {
        word(Keyword::materials).u32(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            body(*this, i);
            end();
        }
        return *this;
    }

    // Everything written so far.
    std::string bytes() const { return out_.str(); }

private:
    KymEncoding encoding_;
    std::ostringstream out_;
    std::unique_ptr<DemoWriter> writer_;
};

} // namespace Kyed::Effect::Kym
