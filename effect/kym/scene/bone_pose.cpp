/*
 * Poses a skeleton as a tree of poses that mirrors the tree of bones, and turns it into skin
 * matrices. Binding builds the tree, evaluation samples the channels at a frame, and the matrix
 * pass then multiplies placements from the root downwards, so it needs an evaluated pose. Bones
 * are pointed at, not copied, and must outlive the binding.
 */
#include "effect/kym/scene/bone_pose.h"

namespace Kyed::Effect::Kym {

void BonePose::bind(const Bone* bone, int depth) {
    bone_ = bone;
    channels_.bind(bone != nullptr ? &bone->curves : nullptr);
    children_.clear();
    // The root counts as depth 1, so a bone at maxDepth is still bound but gets no child poses,
    // which bounds the recursion.
    if (bone == nullptr || depth >= Bone::maxDepth)
        return;
    children_.resize(bone->children.size());
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i].bind(bone->children[i].get(), depth + 1);
}

bool BonePose::evaluate(double frame) {
    bool changed = channels_.evaluate(frame);
    for (BonePose& child : children_) {
        // Runs for each child even when a change is already known; stopping early would leave
        // later siblings at the old frame.
        if (child.evaluate(frame))
            changed = true;
    }
    return changed;
}

Vector3 BonePose::location() const {
    return bone_ != nullptr ? channels_.location(bone_->location) : Vector3{0, 0, 0};
}

Vector3 BonePose::rotation() const {
    return bone_ != nullptr ? channels_.rotation(bone_->euler) : Vector3{0, 0, 0};
}

Vector3 BonePose::scale() const {
    return bone_ != nullptr ? channels_.scale(bone_->size) : Vector3{1, 1, 1};
}

Quaternion BonePose::quaternion() const {
    static constexpr Vector4 identity{0, 0, 0, 1};
    Quaternion result;
    channels_.quaternion(bone_ != nullptr ? bone_->rotation.data() : identity.data(),
                         result.data());
    return result;
}

Matrix4 BonePose::localMatrix() const {
    // The quaternion wins when both kinds of curve exist; with neither, the rest quaternion is
    // used, not the rest Euler angles.
    const bool byQuaternion = channels_.has(Channel::quatX) || !channels_.has(Channel::rotX);
    const Matrix4 rotationPart =
        byQuaternion ? quaternionRotationMatrix(quaternion()) : eulerRotationMatrix(rotation());
    return placementMatrix(location(), rotationPart, scale());
}

void BonePose::computeSkinMatrices(const Matrix4& parent, std::vector<float>& skin) const {
    if (bone_ == nullptr)
        return;
    const Matrix4 placed = affineProduct(bone_->matrix, localMatrix());
    // Below an affine root (the usual case) every bone's matrix is affine too.
    const Matrix4 world = isAffine(parent) ? affineProduct(parent, placed) : product(parent, placed);
    writeSkinMatrix(skin, world);
    for (const BonePose& child : children_)
        child.computeSkinMatrices(world, skin);
}

void BonePose::writeSkinMatrix(std::vector<float>& skin, const Matrix4& m) const {
    if (bone_ == nullptr || bone_->index < 0)
        return;
    const auto slot = static_cast<std::size_t>(bone_->index);
    // The division rounds down, so an incomplete slot is refused: 30 floats hold two slots, and
    // slot 2 is skipped.
    if (slot >= skin.size() / skinFloats)
        return;
    // Only the first three rows are kept, so m's fourth row need not be affine.
    const Matrix4 bound = affineProduct(m, bone_->binding);
    float* out = skin.data() + slot * skinFloats;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = bound[4 * c + r];
    }
}

} // namespace Kyed::Effect::Kym
