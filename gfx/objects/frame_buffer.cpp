/*
 * Attaches render buffers and textures to a GL frame buffer object and records in attachments_
 * what each point holds. The public attach methods pick an index and hand over to
 * attachRenderBuffer, attachTexture or attachCubeFace, which compare the request with the record,
 * make the GL call and only then update the record. Detaching keeps the same order, so an old
 * object loses its reference here only after GL has been told to let go of it. CallBinding
 * supplies the temporary binding where a call needs one.
 */
#include "gfx/objects/frame_buffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <optional>

namespace Ky {

namespace {

bool hasDsa() {
    return hasGlExtension(GlExtension::ExtDirectStateAccess);
}

// Colour indices are added to the first colour attachment, so index 2 gives
// GL_COLOR_ATTACHMENT2_EXT. Depth (4) and stencil (5) need their own cases, or they would become
// colour attachments 4 and 5.
GLenum attachmentPoint(unsigned index) {
    switch (index) {
    case FrameBuffer::depthIndex:
        return GL_DEPTH_ATTACHMENT_EXT;
    case FrameBuffer::stencilIndex:
        return GL_STENCIL_ATTACHMENT_EXT;
    default:
        return GL_COLOR_ATTACHMENT0_EXT + index;
    }
}

// The frame buffer bound for the bind path unless the caller has bound it already or direct
// state access is used.
class CallBinding {
public:
    // When nothing has to be bound, binding_ stays empty and leaving the scope restores nothing.
    // Otherwise the guard lasts as long as this object, so the object must be a named local whose
    // scope encloses the GL call.
    CallBinding(std::uint32_t id, bool dsa, bool alreadyBound) {
        if (!dsa && !alreadyBound)
            binding_.emplace(id);
    }

private:
    std::optional<FramebufferBindingGuard> binding_;
};

// A renderBuffer of 0 detaches whatever image the point has, a texture included, which lets detach
// use this one call for both kinds.
void attachRenderBufferName(std::uint32_t framebuffer, GLenum point, GLuint renderBuffer,
                            bool dsa) {
    if (dsa)
        glNamedFramebufferRenderbufferEXT(framebuffer, point, GL_RENDERBUFFER_EXT, renderBuffer);
    else
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT, renderBuffer);
}

} // namespace

// A held object whose GL name is 0 counts as absent, so a point can be empty while one of its
// pointers is still set.
bool FrameBuffer::Attachment::empty() const {
    return !(renderBuffer && renderBuffer->id() != 0) && !(texture && texture->id() != 0);
}

bool FrameBuffer::Attachment::operator==(const Attachment& other) const {
    if (empty() || other.empty())
        return empty() && other.empty();
    // When only one side has a texture the pointers differ and the comparison ends here, so
    // texture is not null where target() is read below.
    if (texture || other.texture) {
        if (texture != other.texture || level != other.level)
            return false;
        const std::uint32_t target = texture->target();
        // For a 2D texture, layers 0 and 3 compare equal because the layer selects nothing there;
        // for a 3D texture they are different slices.
        return (target != GL_TEXTURE_3D && target != GL_TEXTURE_CUBE_MAP) || layer == other.layer;
    }
    return renderBuffer == other.renderBuffer;
}

std::shared_ptr<FrameBuffer> FrameBuffer::create() {
    GLuint id = 0;
    glGenFramebuffersEXT(1, &id);
    if (id == 0)
        return nullptr;
    // The private constructor rules out std::allocate_shared, so the object comes from new and the
    // pool allocator serves the control block of the shared pointer.
    return std::shared_ptr<FrameBuffer>(new FrameBuffer(id), std::default_delete<FrameBuffer>(),
                                        Kyen::PoolAllocator<FrameBuffer>());
}

FrameBuffer::~FrameBuffer() {
    // The entry points are gone once the layer has stopped; the context (and the name) with them.
    if (glDeleteFramebuffersEXT)
        glDeleteFramebuffersEXT(1, &id_);
    // Deleting a bound frame buffer makes GL fall back to binding 0, and GL may hand the name out
    // again later; a binding left in the cache would then be wrong.
    glStateCache.forgetFramebuffer(id_);
    // The attachments are released after this body, once GL no longer refers to them.
}

void FrameBuffer::attachColorRenderBuffer(unsigned i,
                                          const std::shared_ptr<RenderBuffer>& renderBuffer) {
    // Without this check colour point 4 would overwrite the depth point and 5 the stencil point,
    // as all six share one array.
    if (i < colorPointCount)
        attachRenderBuffer(i, renderBuffer);
}

void FrameBuffer::attachDepthRenderBuffer(const std::shared_ptr<RenderBuffer>& renderBuffer) {
    attachRenderBuffer(depthIndex, renderBuffer);
}

void FrameBuffer::attachStencilRenderBuffer(const std::shared_ptr<RenderBuffer>& renderBuffer) {
    attachRenderBuffer(stencilIndex, renderBuffer);
}

void FrameBuffer::attachColorTexture(unsigned i, const std::shared_ptr<Texture>& texture,
                                     std::int32_t level, std::int32_t layer) {
    if (i < colorPointCount)
        attachTexture(i, texture, level, layer);
}

void FrameBuffer::attachDepthTexture(const std::shared_ptr<Texture>& texture, std::int32_t level,
                                     std::int32_t layer) {
    attachTexture(depthIndex, texture, level, layer);
}

void FrameBuffer::attachStencilTexture(const std::shared_ptr<Texture>& texture, std::int32_t level,
                                       std::int32_t layer) {
    attachTexture(stencilIndex, texture, level, layer);
}

void FrameBuffer::attachColorCubeFace(unsigned i, const std::shared_ptr<Texture>& texture,
                                      std::uint32_t face, std::int32_t level) {
    if (i < colorPointCount)
        attachCubeFace(i, texture, face, level);
}

void FrameBuffer::attachDepthCubeFace(const std::shared_ptr<Texture>& texture, std::uint32_t face,
                                      std::int32_t level) {
    attachCubeFace(depthIndex, texture, face, level);
}

void FrameBuffer::attachStencilCubeFace(const std::shared_ptr<Texture>& texture, std::uint32_t face,
                                        std::int32_t level) {
    attachCubeFace(stencilIndex, texture, face, level);
}

void FrameBuffer::attachRenderBuffer(unsigned index,
                                     const std::shared_ptr<RenderBuffer>& renderBuffer) {
    Attachment& point = attachments_[index];
    // The point must hold no texture and the very same render buffer object for the call to be
    // skipped; objects are compared by pointer, not by GL name.
    if (!renderBuffer || (!point.texture && point.renderBuffer == renderBuffer))
        return;
    const bool dsa = hasDsa();
    {
        // The inner scope restores the previous binding before the record changes, so the
        // destructor of an object released below does not run under the temporary binding. If the
        // GL call throws, the record still describes the old attachment.
        CallBinding binding(id_, dsa, false);
        attachRenderBufferName(id_, attachmentPoint(index), renderBuffer->id(), dsa);
    }
    point.texture.reset();
    point.renderBuffer = renderBuffer;
}

void FrameBuffer::attachTexture(unsigned index, const std::shared_ptr<Texture>& texture,
                                std::int32_t level, std::int32_t layer) {
    Attachment& point = attachments_[index];
    if (!texture)
        return;
    // Level and layer are part of the test, so moving from slice 2 to slice 3 of the same 3D
    // texture does reach GL.
    if (!point.renderBuffer && point.texture == texture && point.level == level &&
        point.layer == layer)
        return;
    const std::uint32_t target = texture->target();
    // The target is checked before anything is bound or recorded, so a refused texture leaves the
    // point as it was. A cube map needs a face to name one image and goes through attachCubeFace.
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D && target != GL_TEXTURE_RECTANGLE &&
        target != GL_TEXTURE_3D)
        return;
    const GLenum attachment = attachmentPoint(index);
    const bool dsa = hasDsa();
    {
        CallBinding binding(id_, dsa, false);
        // Each dimension has its own GL function; 2D and rectangle textures share the default case
        // and differ only in the target passed. Only the 3D call takes the layer; for the other
        // targets it is just recorded.
        switch (target) {
        case GL_TEXTURE_1D:
            if (dsa)
                glNamedFramebufferTexture1DEXT(id_, attachment, target, texture->id(), level);
            else
                glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture->id(),
                                          level);
            break;
        case GL_TEXTURE_3D:
            if (dsa)
                glNamedFramebufferTexture3DEXT(id_, attachment, target, texture->id(), level,
                                               layer);
            else
                glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture->id(),
                                          level, layer);
            break;
        default:
            if (dsa)
                glNamedFramebufferTexture2DEXT(id_, attachment, target, texture->id(), level);
            else
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, texture->id(),
                                          level);
            break;
        }
    }
    point.renderBuffer.reset();
    point.texture = texture;
    point.level = level;
    point.layer = layer;
}

// Each face of a cube map is a 2D image, so the 2D function is used with the face in place of the
// texture target. The face is recorded in layer, where GL_TEXTURE_CUBE_MAP_POSITIVE_X (0x8515) and
// its neighbours fit a signed 32-bit value.
void FrameBuffer::attachCubeFace(unsigned index, const std::shared_ptr<Texture>& texture,
                                 std::uint32_t face, std::int32_t level) {
    Attachment& point = attachments_[index];
    if (!texture || texture->target() != GL_TEXTURE_CUBE_MAP)
        return;
    if (!point.renderBuffer && point.texture == texture && point.level == level &&
        point.layer == std::int32_t(face))
        return;
    const bool dsa = hasDsa();
    {
        CallBinding binding(id_, dsa, false);
        if (dsa)
            glNamedFramebufferTexture2DEXT(id_, attachmentPoint(index), face, texture->id(), level);
        else
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachmentPoint(index), face,
                                      texture->id(), level);
    }
    point.renderBuffer.reset();
    point.texture = texture;
    point.level = level;
    point.layer = std::int32_t(face);
}

// With bound set, the caller promises that this frame buffer is already bound or that direct state
// access is in use, and no binding is made here.
void FrameBuffer::detach(unsigned index, bool bound) {
    Attachment& point = attachments_[index];
    if (point.empty())
        return;
    const bool dsa = hasDsa();
    {
        CallBinding binding(id_, dsa, bound);
        attachRenderBufferName(id_, attachmentPoint(index), 0, dsa);
    }
    // Level and layer keep their old values. They cannot cause a later attach to be skipped,
    // because the null texture no longer matches the one passed in.
    point.renderBuffer.reset();
    point.texture.reset();
}

void FrameBuffer::detachColor(unsigned i) {
    if (i < colorPointCount)
        detach(i, false);
}

void FrameBuffer::detachDepth() {
    detach(depthIndex, false);
}

void FrameBuffer::detachStencil() {
    detach(stencilIndex, false);
}

void FrameBuffer::detachAll() {
    const bool dsa = hasDsa();
    // One binding spans the whole loop, and passing true to detach avoids binding and restoring
    // once per occupied point. Without direct state access it is made even if all points turn out
    // to be empty.
    CallBinding binding(id_, dsa, false);
    for (unsigned index = 0; index < pointCount; ++index)
        detach(index, true);
}

std::uint32_t FrameBuffer::status() const {
    if (hasDsa())
        return glCheckNamedFramebufferStatusEXT(id_, GL_FRAMEBUFFER_EXT);
    // The plain check reports on whatever is bound, so this frame buffer is bound first; the guard
    // restores the old binding after the result has been read.
    FramebufferBindingGuard binding(id_);
    return glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
}

bool FrameBuffer::isComplete() const {
    return status() == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// Looks only at the value passed in and asks GL nothing. The results are string literals, which
// the caller must not free. The 0 that GL returns when the check itself fails ends in the default
// case.
const char* FrameBuffer::statusText(std::uint32_t status) {
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        return "complete";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        return "attachment(s) not framebuffer attachment complete";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "no images attached";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "attachments have different dimensions";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "color attachments have different formats";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        return "FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        return "unsupported format configuration";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT:
        return "number of samples is not the same for all buffers";
    default:
        return "unknown error";
    }
}

} // namespace Ky
