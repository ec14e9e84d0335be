#pragma once
// Ky::FrameBuffer: a GL frame buffer object (GL_EXT_framebuffer_object) with six attachment points
// — colour 0 to 3, depth and stencil — that keeps every attached render buffer and texture alive
// and skips an attach that would change nothing.
//
// Every operation takes one of two paths, chosen on each call: with GL_EXT_direct_state_access
// the named-frame-buffer functions, which change no binding; without it the frame buffer is bound
// through glStateCache, the plain call is made and the previous binding is restored (also when
// the call throws). Attach operations report nothing; status() and statusText() tell whether the
// result is complete. Main thread only, with the context current.

#include "base/block_pool.h"

#include <cstdint>
#include <memory>

namespace Ky {

class RenderBuffer;
class Texture;

class FrameBuffer : public Kyen::PooledObject {
public:
    static constexpr unsigned colorPointCount = 4;
    static constexpr unsigned depthIndex = 4;
    static constexpr unsigned stencilIndex = 5;
    static constexpr unsigned pointCount = 6;

    // What is attached at one point: a render buffer or a texture (with its level, and its layer:
    // the z offset of a 3D texture or the face target of a cube-map face), or nothing.
    struct Attachment {
        std::shared_ptr<RenderBuffer> renderBuffer;
        std::shared_ptr<Texture> texture;
        std::int32_t level = 0;
        std::int32_t layer = 0;

        // Neither a render buffer nor a texture with a non-zero name.
        bool empty() const;
        // The same texture and level (and, for a 3D or cube-map texture, the same layer), the
        // same render buffer, or both empty.
        bool operator==(const Attachment& other) const;
        bool operator!=(const Attachment& other) const { return !(*this == other); }
    };

    // glGenFramebuffersEXT; an empty pointer when GL gives no name. Nothing is bound.
    static std::shared_ptr<FrameBuffer> create();

    // Deletes the GL frame buffer, clears every cached binding of its name, then releases the
    // attached objects.
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    std::uint32_t id() const { return id_; }
    // Point 0-3: colour attachment i; depthIndex; stencilIndex.
    const Attachment& attachment(unsigned index) const { return attachments_[index]; }

    // A render buffer at colour point i (0-3; a larger i does nothing), the depth or the stencil
    // point. An empty pointer does nothing.
    void attachColorRenderBuffer(unsigned i, const std::shared_ptr<RenderBuffer>& renderBuffer);
    void attachDepthRenderBuffer(const std::shared_ptr<RenderBuffer>& renderBuffer);
    void attachStencilRenderBuffer(const std::shared_ptr<RenderBuffer>& renderBuffer);

    // A 1D, 2D, rectangle or 3D texture (layer: the z offset of a 3D texture). A texture of any
    // other target, a cube map among them, or an empty pointer does nothing.
    void attachColorTexture(unsigned i, const std::shared_ptr<Texture>& texture, std::int32_t level,
                            std::int32_t layer);
    void attachDepthTexture(const std::shared_ptr<Texture>& texture, std::int32_t level,
                            std::int32_t layer);
    void attachStencilTexture(const std::shared_ptr<Texture>& texture, std::int32_t level,
                              std::int32_t layer);

    // One face (GL_TEXTURE_CUBE_MAP_POSITIVE_X ... NEGATIVE_Z) of a cube-map texture; any other
    // texture or an empty pointer does nothing.
    void attachColorCubeFace(unsigned i, const std::shared_ptr<Texture>& texture,
                             std::uint32_t face, std::int32_t level);
    void attachDepthCubeFace(const std::shared_ptr<Texture>& texture, std::uint32_t face,
                             std::int32_t level);
    void attachStencilCubeFace(const std::shared_ptr<Texture>& texture, std::uint32_t face,
                               std::int32_t level);

    // Detaches what a point holds; an empty point makes no GL call. detachColor of i > 3 does
    // nothing.
    void detachColor(unsigned i);
    void detachDepth();
    void detachStencil();
    // Colour 0-3, depth and stencil, in that order (binding the frame buffer once without direct
    // state access).
    void detachAll();

    // The completeness status (GL_FRAMEBUFFER_COMPLETE_EXT, ...).
    std::uint32_t status() const;
    bool isComplete() const;
    // The fixed message of a status value; "unknown error" for a value outside the table.
    static const char* statusText(std::uint32_t status);

private:
    explicit FrameBuffer(std::uint32_t id) : id_(id) {}

    void attachRenderBuffer(unsigned index, const std::shared_ptr<RenderBuffer>& renderBuffer);
    void attachTexture(unsigned index, const std::shared_ptr<Texture>& texture, std::int32_t level,
                       std::int32_t layer);
    void attachCubeFace(unsigned index, const std::shared_ptr<Texture>& texture, std::uint32_t face,
                        std::int32_t level);
    void detach(unsigned index, bool bound);

    std::uint32_t id_;
    Attachment attachments_[pointCount];
};

} // namespace Ky
