#pragma once
// BlendedSequenceDrawer: draws two neighbouring frames of any Ky::Animation cross-faded, frame B
// over frame A with coverage t (the fractional part of the position), as a picture letterboxed
// into the current viewport. From OpenGL 2.0 it draws through its own program of the built-in
// shader files ("tex-seq.mf" with the patches "tex-seq-ycbcr.glsl", "tex-seq-linear.glsl" and
// "tex-seq-mask.glsl"), which can convert Y'CbCr frames and apply a mask texture on unit 2; below
// it through fixed-function blending without mask. It keeps the two frames it drew last and swaps
// them when the position moves by one frame, so stepping decodes one frame. Main thread only.

#include <cstdint>
#include <memory>

namespace Ky {
class Animation;
class FrameBuffer;
class Program;
class Texture;
struct TextureParams;
} // namespace Ky

namespace Kyed::Effect {

class BlendedSequenceDrawer {
public:
    static constexpr std::uint8_t ycbcrFlag = 1;
    static constexpr std::uint8_t maskFlag = 2;

    BlendedSequenceDrawer(bool ycbcr, bool mask);
    ~BlendedSequenceDrawer();
    BlendedSequenceDrawer(const BlendedSequenceDrawer&) = delete;
    BlendedSequenceDrawer& operator=(const BlendedSequenceDrawer&) = delete;

    // Drops both frames (the program stays).
    void releaseFrames();
    // Switches the Y'CbCr variant: drops the frames and, when a program was built, builds the
    // variant's program.
    void setYcbcr(bool on);
    // Switches the mask variant: when a program was built, builds the variant's program; the
    // frames stay.
    void setMask(bool on);
    // Builds the program of the current variant unless one is held; nothing below OpenGL 2.0.
    // Loading errors of the shader files pass to the caller.
    void buildProgram();

    // Draws frames f and f + 1 of animation at position, fetching what it does not hold (with
    // the sRGB flag srgb, or without it for Y'CbCr frames). An empty program (or one of GL id 0)
    // is replaced by the drawer's own, and blendFactorLocation then by its uniform's location.
    // mask is bound on unit 2 in the mask variant. Draws nothing without frames or in a viewport
    // of no area.
    void draw(Ky::Animation& animation, bool srgb, std::shared_ptr<Ky::Program>& program,
              std::int32_t blendFactorLocation, const std::shared_ptr<Ky::Texture>& mask,
              double position);

    // Draws one picture of values to be written as they are (sRGB writes off) like a frame at
    // factor 0: letterboxed into the viewport, through the program (non-Y'CbCr variant), mask
    // on unit 2 in the mask variant. Where it lands 1:1 on whole pixels and nothing on the way
    // could change them (no mask, blending, alpha or stencil test, every channel written, a
    // single-sampled frame buffer), it is copied with glBlitFramebufferEXT instead, which a
    // software rasteriser does at memory speed. Nothing for an empty picture or viewport.
    void drawPicture(const std::shared_ptr<Ky::Texture>& picture,
                     const std::shared_ptr<Ky::Texture>& mask);

    bool ycbcr() const { return (flags_ & ycbcrFlag) != 0; }
    bool mask() const { return (flags_ & maskFlag) != 0; }
    const std::shared_ptr<Ky::Program>& program() const { return program_; }
    const std::shared_ptr<Ky::Texture>& frameA() const { return frameA_; }
    const std::shared_ptr<Ky::Texture>& frameB() const { return frameB_; }
    std::int32_t indexA() const { return indexA_; }
    std::int32_t indexB() const { return indexB_; }

private:
    // Fetches frames f and next into A and B, reusing and swapping the held ones.
    void holdFrames(Ky::Animation& animation, const Ky::TextureParams& params, std::int32_t f,
                    std::int32_t next);
    void swapFrames();
    // Drops a built program and builds the current variant's again.
    void rebuildProgram();
    // Copies picture to the draw frame buffer with its lower left corner at x, y.
    void copyPicture(const std::shared_ptr<Ky::Texture>& picture, std::int32_t x, std::int32_t y);

    std::shared_ptr<Ky::Texture> frameA_;
    std::shared_ptr<Ky::Texture> frameB_;
    std::int32_t indexA_ = -1;
    std::int32_t indexB_ = -1;
    std::shared_ptr<Ky::FrameBuffer> pictureSource_; // read from by copyPicture
    std::shared_ptr<Ky::Program> program_;
    std::int32_t blendFactorLocation_ = -1;
    std::uint8_t flags_;
};

} // namespace Kyed::Effect
