#pragma once
// Kyed::SrgbFramebuffer: the output stage. An off-screen frame buffer that a frame is drawn into
// and that is then copied to the current target (the window) with a full-screen quad. It serves
// two purposes: applying the linear-to-sRGB transfer by shader when the window's frame buffer
// cannot encode on writing, and drawing the frame at a size of its own that is then scaled into
// whatever viewport the caller set.
//
// With a usable sRGB frame buffer the stage holds an sRGB texture and copies it (the hardware
// encodes and decodes); otherwise it holds a linear floating-point texture where available and
// applies the transfer while copying. With a multisampled window the frame is drawn into a
// multisampled render buffer and resolved into the texture before the copy.
//
// Main thread only, with the GL context current. Every GL state change goes through glStateCache.

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class HwBuffer;
class Program;
class Texture;
} // namespace Ky

namespace Kyed {

class SrgbFramebuffer {
public:
    // Empty and not ready; no GL call.
    SrgbFramebuffer();
    // Releases texture, resolve frame buffer, frame buffer, quad and program, in that order.
    ~SrgbFramebuffer();
    SrgbFramebuffer(const SrgbFramebuffer&) = delete;
    SrgbFramebuffer& operator=(const SrgbFramebuffer&) = delete;

    // Makes (once) the program and the quad, and makes or remakes the buffers for this size and
    // the window's sample count; nothing is remade when both are unchanged. Does nothing below
    // OpenGL 2.1 or without frame buffer objects (the stage then stays as it was: not ready when
    // it never was). A width or height of 0 or less (a minimised window) releases the buffers,
    // makes no GL object and leaves the stage not ready. Throws std::runtime_error
    // "srgbframebuffer: " and the status text for an incomplete frame buffer (the stage is then
    // not ready); shader compile and link errors pass on.
    void prepare(std::int32_t width, std::int32_t height);
    // True once the buffers exist and are complete.
    bool isReady() const;
    // Makes the stage the drawing target: binds its frame buffer, turns the scissor test off and
    // sets the viewport to the stage's size; with an sRGB frame buffer enables
    // GL_FRAMEBUFFER_SRGB. Does nothing when not ready.
    void bind();
    // Resolves the multisampled frame (when there is one) and draws the frame, scaled, into the
    // caller's current target and viewport; the caller restores the window's frame buffer,
    // viewport and scissor state first. Every other state it changes is put back. Does nothing
    // when not ready.
    void finish();

private:
    void makeProgram(bool copyOnly);
    void makeQuad();
    void makeBuffers(std::int32_t width, std::int32_t height, std::int32_t windowSamples,
                     bool srgbFramebuffer);
    void release();
    void resolve();

    std::shared_ptr<Ky::Program> program_;
    std::shared_ptr<Ky::HwBuffer> quad_;
    std::shared_ptr<Ky::FrameBuffer> frameBuffer_;
    std::shared_ptr<Ky::FrameBuffer> resolveFrameBuffer_;
    std::shared_ptr<Ky::Texture> texture_;
    std::int32_t samples_ = 0;
    bool ready_ = false;
    std::int32_t positionLocation_ = -1;
};

} // namespace Kyed
