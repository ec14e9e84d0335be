#pragma once
// BonePose: one bone of a posed skeleton with the current values of its animated channels, and
// its children's poses. Skin matrices are written as the first three rows of a 4x4 matrix, four
// groups of (x, y, z), one group per column, 12 floats a skinning slot. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/math/object_matrix.h"
#include "effect/kym/file/channel_map.h"
#include "effect/kym/file/records.h"

#include <vector>

namespace Kyed::Effect::Kym {

class BonePose {
public:
    // Floats of one skin matrix.
    static constexpr std::size_t skinFloats = 12;

    // Binds to the bone (null: none) and its children recursively, a pose per child in order,
    // no deeper than the loader lets bones nest; the channel values are 0 until evaluated.
    void bind(const Bone* bone) { bind(bone, 1); }

    const Bone* bone() const { return bone_; }
    const ChannelMap& channels() const { return channels_; }
    const std::vector<BonePose>& children() const { return children_; }

    // The own channels at the frame, then the children's; true when any value changed.
    bool evaluate(double frame);

    // The animated values with the bone's rest values for channels without curves.
    Vector3 location() const;
    Vector3 rotation() const; // Euler degrees, rest euler
    Vector3 scale() const;
    Quaternion quaternion() const; // normalised, rest rotation

    // T(location) x R x S(scale): R from the quaternion when a "QuatX" curve drives the bone or no
    // "RotX" curve does, otherwise Rz x Ry x Rx of the Euler angles.
    Matrix4 localMatrix() const;

    // W = parent x the bone's matrix x localMatrix; writes the slot of W (writeSkinMatrix), then
    // each child with W as its parent.
    void computeSkinMatrices(const Matrix4& parent, std::vector<float>& skin) const;
    // The first three rows of m x binding into the bone's slot: nothing for a bone without a slot
    // or one whose slot lies beyond the array (skin.size() / 12 slots).
    void writeSkinMatrix(std::vector<float>& skin, const Matrix4& m) const;

private:
    void bind(const Bone* bone, int depth);

    const Bone* bone_ = nullptr;
    ChannelMap channels_;
    std::vector<BonePose> children_;
};

} // namespace Kyed::Effect::Kym
