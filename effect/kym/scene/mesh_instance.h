#pragma once
// MeshInstance: a node's instance of one mesh of a shared scene: the reference with the mesh's
// animated channels, the poses of its skeleton with their skin matrices, and the GL buffers and
// textures it draws with while the node holds GPU resources (shared with every other instance of
// the mesh). Main thread only.

#include "effect/kym/scene/bone_pose.h"
#include "effect/kym/scene/object_ref.h"

#include <functional>
#include <memory>
#include <vector>

namespace Ky {
class HwBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Kym {

class MeshInstance {
public:
    // Takes the place of computeSkinMatrices for each root pose: (root pose, root matrix, skin
    // matrices); BonePose::writeSkinMatrix writes a slot.
    using PoseCallback = std::function<void(const BonePose&, const Matrix4&, std::vector<float>&)>;

    MeshInstance();
    MeshInstance(ScenePtr scene, const std::string& name);
    MeshInstance(ScenePtr scene, const Mesh* mesh);
    ~MeshInstance();
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;

    // Each binding rebuilds the poses and fetches again the buffers the instance held. By name:
    // the first mesh of that name (meshes only), or none.
    void bindByName(ScenePtr scene, const std::string& name);
    void bind(ScenePtr scene, const Mesh* mesh);
    void clear();

    const Mesh* mesh() const { return static_cast<const Mesh*>(reference_.object()); }
    const ObjectRef& reference() const { return reference_; }
    // 12 floats a skinning slot; empty until the first pose evaluation.
    const std::vector<float>& skinMatrices() const { return skinMatrices_; }
    // One pose per root bone; none when the mesh has no skinning slots.
    const std::vector<BonePose>& poses() const { return poses_; }

    // Evaluates the mesh's channels and the poses at the frame; when a pose changed, the skin
    // array is new or force is set, computes the skin matrices from rootMatrix (through the
    // callback when it is not empty).
    void evaluatePose(const PoseCallback& callback, const Matrix4& rootMatrix, bool force,
                      double frame);
    // No callback, the identity, not forced.
    void evaluateAtFrame(double frame);
    // At Scene::segmentFrame (segment, t); nothing when unbound.
    void evaluate(int segment, const PoseCallback& callback, const Matrix4& rootMatrix, bool force,
                  double t);
    void evaluate(int segment, double t);
    // At t of the mesh's own key range; nothing when unbound.
    void evaluateNormalized(const PoseCallback& callback, const Matrix4& rootMatrix, bool force,
                            double t);
    void evaluateNormalized(double t);

    // The mesh's shared buffers, each fetched only when the instance holds none.
    void createBuffers();
    // The index half of createBuffers alone, for a node that keeps its own vertex data.
    void createIndexBuffer();
    void releaseBuffers();
    void releaseVertexBuffer() { vertexBuffer_.reset(); }
    void releaseIndexBuffer() { indexBuffer_.reset(); }
    const std::shared_ptr<Ky::HwBuffer>& vertexBuffer() const { return vertexBuffer_; }
    const std::shared_ptr<Ky::HwBuffer>& indexBuffer() const { return indexBuffer_; }

    // Starts the decoding of the mesh's textures (Mesh::requestTextures).
    void requestTextures();
    // One texture per texture entry of the mesh, in order.
    void createTextures();
    void releaseTextures() { textures_.clear(); }
    const std::vector<std::shared_ptr<Ky::Texture>>& textures() const { return textures_; }
    // The texture at index: empty for a negative index (a range's "no texture") and for one
    // outside the list.
    const std::shared_ptr<Ky::Texture>& texture(std::int16_t index) const;

private:
    void rebuild();

    ObjectRef reference_;
    std::vector<float> skinMatrices_;
    std::vector<BonePose> poses_;
    std::shared_ptr<Ky::HwBuffer> vertexBuffer_;
    std::shared_ptr<Ky::HwBuffer> indexBuffer_;
    std::vector<std::shared_ptr<Ky::Texture>> textures_;
};

} // namespace Kyed::Effect::Kym
