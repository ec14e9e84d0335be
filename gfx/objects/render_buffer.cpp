#include "gfx/objects/render_buffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/storage_count.h"

namespace Ky {

namespace {

// Binds a new render buffer directly for the calls that set it up, and 0 again afterwards (also
// when a call throws).
class SetupBinding {
public:
    explicit SetupBinding(GLuint id) { glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, id); }
    ~SetupBinding() { glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0); }
    SetupBinding(const SetupBinding&) = delete;
    SetupBinding& operator=(const SetupBinding&) = delete;
};

// Allocates the storage and returns the recorded sample count.
GLint allocateStorage(GLuint id, bool dsa, GLenum internalFormat, GLsizei width, GLsizei height,
                      GLsizei samples) {
    countStorageAllocation();
    if (samples > 0 && hasGlExtension(GlExtension::ExtFramebufferMultisample)) {
        GLint actual = 0;
        if (dsa) {
            glNamedRenderbufferStorageMultisampleEXT(id, samples, internalFormat, width, height);
            glGetNamedRenderbufferParameterivEXT(id, GL_RENDERBUFFER_SAMPLES_EXT, &actual);
        } else {
            glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, internalFormat, width,
                                                height);
            glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT,
                                            &actual);
        }
        return actual;
    }
    if (dsa)
        glNamedRenderbufferStorageEXT(id, internalFormat, width, height);
    else
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
    return 0;
}

} // namespace

std::shared_ptr<RenderBuffer> RenderBuffer::create(std::uint32_t internalFormat, Size size,
                                                   std::int32_t samples) {
    GLuint id = 0;
    glGenRenderbuffersEXT(1, &id);
    if (id == 0)
        return nullptr;
    // Owned at once, so that a throwing call below cannot leak the name.
    std::shared_ptr<RenderBuffer> buffer(
        new RenderBuffer(id, internalFormat, size.width, size.height, 0),
        std::default_delete<RenderBuffer>(), Kyen::PoolAllocator<RenderBuffer>());
    if (hasGlExtension(GlExtension::ExtDirectStateAccess)) {
        buffer->samples_ =
            allocateStorage(id, true, internalFormat, size.width, size.height, samples);
    } else {
        SetupBinding binding(id);
        buffer->samples_ =
            allocateStorage(id, false, internalFormat, size.width, size.height, samples);
    }
    return buffer;
}

RenderBuffer::~RenderBuffer() {
    // The entry points are gone once the layer has stopped; the context (and the name) with them.
    if (glDeleteRenderbuffersEXT)
        glDeleteRenderbuffersEXT(1, &id_);
}

} // namespace Ky
