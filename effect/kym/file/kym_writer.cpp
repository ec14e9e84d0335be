/*
 * Turns scene data into .kym tokens in one in-memory string stream: tokens go through a DemoWriter
 * that applies the chosen encoding, while the magic and raw bytes go straight to the stream. The
 * record helpers are built from the single-token calls, and each call returns the writer so that
 * records chain in file order. That order is not checked: a well-formed file needs magic() first
 * and an end() after each object record, while bone() writes its own.
 */
#include "effect/kym/file/kym_writer.h"

#include "base/demo_writer.h"

namespace Kyed::Effect::Kym {

// out_ is declared before writer_, so the stream exists when the DemoWriter is given it and is
// destroyed after it; keep that member order.
KymWriter::KymWriter(KymEncoding encoding)
    : encoding_(encoding), writer_(std::make_unique<DemoWriter>(out_, "")) {
    writer_->setTextMode(encoding == KymEncoding::Text);
    writer_->setObjectIds(true);
}

// Defined here because the header only forward-declares DemoWriter, and unique_ptr needs the
// complete type to delete it.
KymWriter::~KymWriter() = default;

KymWriter& KymWriter::magic() {
    out_ << (encoding_ == KymEncoding::Text ? Magic::text : Magic::binary);
    // The newline keeps the first text token from running into the magic.
    if (encoding_ == KymEncoding::Text)
        out_ << '\n';
    return *this;
}

KymWriter& KymWriter::raw(const std::string& bytes) {
    out_ << bytes;
    return *this;
}

KymWriter& KymWriter::word(const std::string& text) {
    writer_->writeString(text);
    return *this;
}

KymWriter& KymWriter::u32(std::uint32_t value) {
    writer_->write(value);
    return *this;
}

KymWriter& KymWriter::i32(std::int32_t value) {
    writer_->write(value);
    return *this;
}

KymWriter& KymWriter::f32(float value) {
    writer_->write(value);
    return *this;
}

KymWriter& KymWriter::floats(std::initializer_list<float> values) {
    return floats(values.begin(), values.size());
}

KymWriter& KymWriter::floats(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        writer_->write(values[i]);
    return *this;
}

KymWriter& KymWriter::byte(std::uint8_t value) {
    writer_->write(value);
    return *this;
}

KymWriter& KymWriter::beginScene(const std::string& name) {
    return word(Keyword::scene).word(name);
}

KymWriter& KymWriter::beginObject(const char* keyword, const std::string& name) {
    return word(keyword).word(name);
}

KymWriter& KymWriter::curve(const KymCurve& curve) {
    word(Keyword::anim).word(curve.type).word(curve.wrap).word(curve.channel);
    u32(static_cast<std::uint32_t>(curve.keys.size()));
    // Held as a std::string so that the comparisons below go by characters, not by the address in
    // the const char*.
    const std::string type = curve.type;
    const bool handles = type == CurveWord::bezier || type == CurveWord::dynamic;
    for (const KymKey& key : curve.keys) {
        // A dynamic key is its mode and six floats, a bezier key six floats, any other key two:
        // three linear keys give the count 3 and then 6 floats.
        if (type == CurveWord::dynamic)
            word(key.mode);
        if (handles)
            floats({key.leftX, key.leftY, key.frame, key.value, key.rightX, key.rightY});
        else
            floats({key.frame, key.value});
    }
    return *this;
}

KymWriter& KymWriter::bone(const KymBone& bone) {
    word(Keyword::bone).word(bone.name);
    if (bone.index)
        word(Keyword::index).i32(*bone.index);
    if (bone.matrix)
        word(Keyword::matrix).floats(bone.matrix->data(), 12);
    if (bone.binding)
        word(Keyword::binding).floats(bone.binding->data(), 12);
    if (bone.location)
        word(Keyword::location).floats(bone.location->data(), 3);
    if (bone.rotation)
        word(Keyword::rotation).floats(bone.rotation->data(), 4);
    if (bone.euler)
        word(Keyword::euler).floats(bone.euler->data(), 3);
    if (bone.size)
        word(Keyword::size).floats(bone.size->data(), 3);
    for (const KymCurve& c : bone.curves)
        curve(c);
    if (!bone.children.empty()) {
        word(Keyword::children).u32(static_cast<std::uint32_t>(bone.children.size()));
        // this-> is needed because the parameter hides the method of the same name. Each child
        // writes its own end before the parent's.
        for (const KymBone& child : bone.children)
            this->bone(child);
    }
    return end();
}

KymWriter& KymWriter::bones(const std::vector<KymBone>& roots) {
    word(Keyword::bones).u32(static_cast<std::uint32_t>(roots.size()));
    for (const KymBone& root : roots)
        bone(root);
    return *this;
}

KymWriter& KymWriter::vertices(std::uint32_t stride, const std::vector<float>& slots) {
    // The division drops a partial last vertex: 10 slots at stride 4 give count 2, and 8 floats
    // are written. Stride 0 gives count 0 instead of a division by zero.
    const std::uint32_t count = stride == 0 ? 0 : static_cast<std::uint32_t>(slots.size() / stride);
    word(Keyword::vertices).u32(count).u32(stride);
    return floats(slots.data(), std::size_t{count} * stride);
}

KymWriter& KymWriter::skinnedVertices(std::uint32_t stride, const std::vector<float>& slots,
                                      const std::vector<std::uint8_t>& boneBytes,
                                      const std::vector<float>& weights) {
    // The other five slots are the four weights and one for the four bone bytes together, so
    // stride 12 leaves 7 floats.
    const std::uint32_t floatsEach = stride - 5;
    // The bone bytes set the vertex count: 8 bytes make 2 vertices, for which slots must hold 2 *
    // floatsEach values and weights 8.
    const std::uint32_t count = static_cast<std::uint32_t>(boneBytes.size() / 4);
    word(Keyword::vertices).u32(count).u32(stride);
    for (std::uint32_t v = 0; v < count; ++v) {
        floats(slots.data() + std::size_t{v} * floatsEach, floatsEach);
        for (int i = 0; i < 4; ++i)
            byte(boneBytes[std::size_t{v} * 4 + i]);
        floats(weights.data() + std::size_t{v} * 4, 4);
    }
    return *this;
}

KymWriter& KymWriter::faces(const std::vector<KymRange>& ranges,
                            const std::vector<std::array<std::uint32_t, 3>>& corners) {
    word(Keyword::faces).u32(static_cast<std::uint32_t>(ranges.size()));
    for (const KymRange& range : ranges) {
        u32(range.faceCount).u32(range.material).u32(static_cast<std::uint32_t>(range.slots.size()));
        for (const std::string& slot : range.slots)
            word(slot);
    }
    // No corner count is written, so in a well-formed file the faceCount values add up to
    // corners.size(): ranges of 2 and 3 faces need 5 triples.
    for (const auto& face : corners)
        u32(face[0]).u32(face[1]).u32(face[2]);
    return *this;
}

KymWriter& KymWriter::words(const char* keyword, const std::vector<std::string>& list) {
    word(keyword).u32(static_cast<std::uint32_t>(list.size()));
    for (const std::string& item : list)
        word(item);
    return *this;
}

} // namespace Kyed::Effect::Kym
