/*
 * Keeps what one node derives from its mesh in step with the binding. Binding and clearing both
 * end in rebuild, which drops the poses and skin matrices and replaces the buffers held. The
 * evaluate variants turn their time into a frame and meet in evaluatePose, which steps the
 * channels, then the poses, then the skin matrices where needed. Textures are not part of rebuild,
 * so createTextures has to follow a binding to another mesh.
 */
#include "effect/kym/scene/mesh_instance.h"

#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect::Kym {

MeshInstance::MeshInstance() = default;

MeshInstance::MeshInstance(ScenePtr scene, const std::string& name) {
    bindByName(std::move(scene), name);
}

MeshInstance::MeshInstance(ScenePtr scene, const Mesh* mesh) {
    bind(std::move(scene), mesh);
}

MeshInstance::~MeshInstance() = default;

void MeshInstance::bindByName(ScenePtr scene, const std::string& name) {
    // A statement of its own, because the next call moves from scene and the order of evaluation
    // of arguments is unspecified.
    const Mesh* mesh = scene ? scene->findMeshByName(name) : nullptr;
    bind(std::move(scene), mesh);
}

void MeshInstance::bind(ScenePtr scene, const Mesh* mesh) {
    reference_.bindMesh(std::move(scene), mesh);
    rebuild();
}

void MeshInstance::clear() {
    reference_.clear();
    rebuild();
}

void MeshInstance::rebuild() {
    skinMatrices_.clear();
    poses_.clear();
    const Mesh* bound = mesh();
    if (bound == nullptr) {
        releaseBuffers();
        return;
    }
    // Without skinning slots poses_ stays empty, and evaluatePose then stops after the channels.
    if (bound->boneCount != 0) {
        poses_.resize(bound->bones.size());
        for (std::size_t i = 0; i < poses_.size(); ++i)
            poses_[i].bind(bound->bones[i].get());
    }
    // Only a buffer already held is replaced, so an instance without GL resources stays without
    // them. createBuffers could not do this, as it skips a buffer that is held.
    if (vertexBuffer_)
        vertexBuffer_ = bound->vertexBuffer();
    if (indexBuffer_)
        indexBuffer_ = bound->indexBuffer();
}

void MeshInstance::evaluatePose(const PoseCallback& callback, const Matrix4& rootMatrix, bool force,
                                double frame) {
    reference_.evaluateAtFrame(frame);
    if (poses_.empty())
        return;
    // Empty after each rebuild, so the first evaluation sizes it: 20 slots give 20 * 12 = 240
    // floats. The force is needed because the zeros must be overwritten even when no pose reports
    // a change.
    if (skinMatrices_.empty()) {
        skinMatrices_.assign(std::size_t{mesh()->boneCount} * BonePose::skinFloats, 0.0f);
        force = true;
    }
    // The loop has no early exit: each pose must reach this frame even after another has reported
    // a change.
    for (BonePose& pose : poses_) {
        if (pose.evaluate(frame))
            force = true;
    }
    if (!force)
        return;
    for (const BonePose& pose : poses_) {
        if (callback)
            callback(pose, rootMatrix, skinMatrices_);
        else
            pose.computeSkinMatrices(rootMatrix, skinMatrices_);
    }
}

void MeshInstance::evaluateAtFrame(double frame) {
    evaluatePose(PoseCallback(), identityMatrix4, false, frame);
}

void MeshInstance::evaluate(int segment, const PoseCallback& callback, const Matrix4& rootMatrix,
                            bool force, double t) {
    if (!reference_.scene())
        return;
    evaluatePose(callback, rootMatrix, force, reference_.scene()->segmentFrame(segment, t));
}

void MeshInstance::evaluate(int segment, double t) {
    evaluate(segment, PoseCallback(), identityMatrix4, false, t);
}

void MeshInstance::evaluateNormalized(const PoseCallback& callback, const Matrix4& rootMatrix,
                                      bool force, double t) {
    if (mesh() == nullptr)
        return;
    evaluatePose(callback, rootMatrix, force, normalizedFrame(*mesh(), t));
}

void MeshInstance::evaluateNormalized(double t) {
    evaluateNormalized(PoseCallback(), identityMatrix4, false, t);
}

void MeshInstance::createBuffers() {
    const Mesh* bound = mesh();
    if (bound == nullptr)
        return;
    if (!vertexBuffer_)
        vertexBuffer_ = bound->vertexBuffer();
    createIndexBuffer();
}

void MeshInstance::createIndexBuffer() {
    if (const Mesh* bound = mesh(); bound != nullptr && !indexBuffer_)
        indexBuffer_ = bound->indexBuffer();
}

void MeshInstance::releaseBuffers() {
    vertexBuffer_.reset();
    indexBuffer_.reset();
}

void MeshInstance::requestTextures() {
    if (const Mesh* bound = mesh())
        bound->requestTextures();
}

void MeshInstance::createTextures() {
    // Cleared before the test, so an unbound instance ends with an empty list and a repeated call
    // does not append.
    textures_.clear();
    const Mesh* bound = mesh();
    if (bound == nullptr)
        return;
    textures_.reserve(bound->textures().size());
    for (std::size_t i = 0; i < bound->textures().size(); ++i)
        textures_.push_back(bound->texture(i));
}

const std::shared_ptr<Ky::Texture>& MeshInstance::texture(std::int16_t index) const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::shared_ptr<Ky::Texture> none;
    if (index < 0 || static_cast<std::size_t>(index) >= textures_.size())
        return none;
    return textures_[static_cast<std::size_t>(index)];
}

} // namespace Kyed::Effect::Kym
