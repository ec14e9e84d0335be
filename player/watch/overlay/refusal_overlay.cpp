/*
 * Draws a short text over a frame as one textured quad. The constructor builds the program, the
 * corner buffer and a texture with room for the largest text; show rasterises a new text into that
 * texture, and draw works out how much of it fits and fills the box. show leaves the text's size
 * in columns_ and lines_, and draw cuts copies of them to the frame, so a change of frame size
 * needs no new upload. OverlayDrawState brackets the drawing: it notes the cached GL state, sets
 * its own, and puts the old values back when draw returns.
 */
#include "player/watch/overlay/refusal_overlay.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_upload.h"
#include "gfx/shaders/link_program.h"
#include "gfx/state/gl_state_savers.h"
#include "player/watch/overlay/fixed_font.h"
#include "player/watch/overlay/text_picture.h"

#include <algorithm>
#include <stdexcept>

namespace KyWatch {

namespace {

// The quad's corners run from 0 to 1 over the viewport, which is set to the box; each fragment
// learns its pixel from the box's top left corner.
const char* const vertexSource = "#version 120\n"
                                 "attribute vec2 a_corner;\n"
                                 "uniform vec2 u_box_size;\n"
                                 "varying vec2 v_pixel;\n"
                                 "void main() {\n"
                                 "    v_pixel = vec2(a_corner.x, 1.0 - a_corner.y) * u_box_size;\n"
                                 "    gl_Position = vec4(a_corner * 2.0 - 1.0, 0.0, 1.0);\n"
                                 "}\n";

// The text's pixels (rows top first, one texel each) inside the padding, where they are shown;
// the translucent box everywhere else.
const char* const fragmentSource =
    "#version 120\n"
    "uniform sampler2D u_text;\n"
    "uniform vec2 u_texture_size;\n"
    "uniform vec2 u_shown;\n"
    "uniform float u_padding;\n"
    "varying vec2 v_pixel;\n"
    "void main() {\n"
    "    vec2 p = floor(v_pixel) - vec2(u_padding);\n"
    "    float ink = 0.0;\n"
    "    if (all(greaterThanEqual(p, vec2(0.0))) && all(lessThan(p, u_shown)))\n"
    "        ink = texture2D(u_text, (p + 0.5) / u_texture_size).r;\n"
    "    gl_FragColor = mix(vec4(0.0, 0.0, 0.0, 0.75), vec4(1.0), ink);\n"
    "}\n";

// Two floats a corner, counter-clockwise from the bottom left: the order in which a triangle fan
// of four vertices fills the whole square.
const float quadCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};

constexpr std::uint32_t cornerAttribute = 0;

// A null shader object is turned into an exception here, so the callers can attach the result
// without a check.
std::shared_ptr<Ky::Shader> compiledShader(std::uint32_t type, const char* source) {
    std::shared_ptr<Ky::Shader> shader = Ky::Shader::create(type);
    if (!shader)
        throw std::runtime_error("overlay: failed to create shader object");
    shader->setSource(source);
    shader->compile();
    return shader;
}

// The state the overlay draws in, set through the cache for its scope and put back after.
class OverlayDrawState {
public:
    // The initialisers read the cache before the body changes it, so each member holds the
    // caller's value. The texture is read at unit 0, whichever unit is active, because that is the
    // unit the body binds to.
    OverlayDrawState(const GlStateCache::Box& box, std::uint32_t program, std::uint32_t quad,
                     std::uint32_t texture)
        : viewport_(glStateCache.viewport), program_(glStateCache.program),
          arrayBuffer_(glStateCache.bufferBindingOf(GlStateCache::BufferTarget::ArrayBuffer)),
          activeTexture_(glStateCache.activeTexture),
          texture_(glStateCache.textureBindingAtUnit(0, GlStateCache::TextureTarget::Texture2d)),
          cornerArray_(glStateCache.isVertexAttribArrayEnabled(cornerAttribute)),
          cornerDivisor_(glStateCache.vertexAttribDivisor(cornerAttribute)),
          blendSrc_(glStateCache.blendSrc), blendDst_(glStateCache.blendDst),
          blendEquation_(glStateCache.blendEquation), writeMasks_(glStateCache.writeMasks) {
        glStateCache.setViewport(box);
        // Tests left on by the frame could clip or reject the quad, so they are switched off.
        glStateCache.setScissorTestEnabled(false);
        glStateCache.setDepthTestEnabled(false);
        glStateCache.setStencilTestEnabled(false);
        glStateCache.setCullFaceEnabled(false);
        glStateCache.setAlphaTestEnabled(false);
        glStateCache.setBlendEnabled(true);
        // The shader's alpha decides how much of the frame stays: at 0.75 the box keeps a quarter
        // of it (0.8 becomes 0.2), while a letter's pixel has alpha 1 and covers it with white.
        glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glStateCache.setBlendEquation(GL_FUNC_ADD);
        glStateCache.setColorMask(true, true, true, true);
        glStateCache.useProgram(program);
        glStateCache.bindArrayBuffer(quad);
        // The unit is chosen before the bind, since a bind goes to the active unit and u_text
        // samples unit 0.
        glStateCache.setActiveTexture(0);
        glStateCache.bindTexture2d(texture);
        glStateCache.setVertexAttribArrayEnabled(cornerAttribute, true);
        // With a divisor other than 0 the attribute would advance by instance, and all four
        // vertices would get the same corner.
        glStateCache.setVertexAttribDivisor(cornerAttribute, 0);
    }
    ~OverlayDrawState() {
        glStateCache.setVertexAttribDivisor(cornerAttribute, cornerDivisor_);
        glStateCache.setVertexAttribArrayEnabled(cornerAttribute, cornerArray_);
        // Unit 0 is still active here, so its old texture goes back before the caller's active
        // unit does; the other way round it could land on another unit.
        glStateCache.bindTexture2d(texture_);
        glStateCache.setActiveTexture(activeTexture_);
        glStateCache.bindArrayBuffer(arrayBuffer_);
        glStateCache.useProgram(program_);
        // The cache keeps the write masks as bits of one value, while the setter takes a flag for
        // each channel.
        glStateCache.setColorMask((writeMasks_ & GlStateCache::redWriteBit) != 0,
                                  (writeMasks_ & GlStateCache::greenWriteBit) != 0,
                                  (writeMasks_ & GlStateCache::blueWriteBit) != 0,
                                  (writeMasks_ & GlStateCache::alphaWriteBit) != 0);
        glStateCache.setBlendEquation(blendEquation_);
        glStateCache.setBlendFunc(blendSrc_, blendDst_);
        glStateCache.setViewport(viewport_);
        // The capabilities go back last, when enableBits_ ends.
    }
    OverlayDrawState(const OverlayDrawState&) = delete;
    OverlayDrawState& operator=(const OverlayDrawState&) = delete;

private:
    EnableBitsGuard enableBits_;
    GlStateCache::Box viewport_;
    std::uint32_t program_;
    std::uint32_t arrayBuffer_;
    std::uint32_t activeTexture_;
    std::uint32_t texture_;
    bool cornerArray_;
    std::uint16_t cornerDivisor_;
    std::uint32_t blendSrc_;
    std::uint32_t blendDst_;
    std::uint32_t blendEquation_;
    std::uint8_t writeMasks_;
};

} // namespace

// Below the needed version all pointers stay null, which draw and show test for. Otherwise
// program_ is set last, once the quad and the texture exist, so draw can test program_ alone.
RefusalOverlay::RefusalOverlay() {
    // GLSL 1.20 and generic vertex attributes.
    if (glVersion() < Ky::GlVersionNumber{2, 1, 0})
        return;
    const std::shared_ptr<Ky::Shader> vertex = compiledShader(GL_VERTEX_SHADER, vertexSource);
    const std::shared_ptr<Ky::Shader> fragment = compiledShader(GL_FRAGMENT_SHADER, fragmentSource);
    std::shared_ptr<Ky::Program> program = Ky::Program::create();
    if (!program)
        throw std::runtime_error("overlay: failed to create program object");
    program->addShader(vertex);
    program->addShader(fragment);
    // A location bound by name takes effect at the next link, so this comes before link; draw
    // relies on the corner being at cornerAttribute.
    program->bindAttribLocation(cornerAttribute, "a_corner");
    program->link();
    boxSizeLocation_ = program->uniformLocation("u_box_size", false);
    shownLocation_ = program->uniformLocation("u_shown", false);

    quad_ = Ky::HwBuffer::createWithData(GL_ARRAY_BUFFER, sizeof quadCorners, quadCorners,
                                         GL_STATIC_DRAW);
    if (!quad_)
        throw std::runtime_error("overlay: failed to create vertex buffer");

    // One texel is shown as one pixel, so nearest filtering keeps the letters sharp. The texels
    // are coverage, not colours, hence no sRGB conversion.
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.srgb = false;
    // Room for the largest text: 100 * 6 = 600 by 8 * 13 = 104 texels. show uploads pictures of
    // this same size.
    const int width = maxColumns * glyphWidth;
    const int height = maxLines * glyphHeight;
    texture_ = Ky::Texture::create2d(GL_LUMINANCE8, width, height, params, false);
    if (!texture_)
        throw std::runtime_error("overlay: failed to create texture");

    // glUniform calls go to the program in use, so the new one is made current for them and the
    // caller's is put back. These three values are fixed and stay with the program; draw sets the
    // two that depend on the frame.
    const std::uint32_t previousProgram = glStateCache.program;
    glStateCache.useProgram(program->id());
    glUniform1i(program->uniformLocation("u_text", false), 0);
    glUniform2f(program->uniformLocation("u_texture_size", false), float(width), float(height));
    glUniform1f(program->uniformLocation("u_padding", false), float(padding));
    glStateCache.useProgram(previousProgram);
    program_ = std::move(program);
}

RefusalOverlay::~RefusalOverlay() = default;

// The same text again costs nothing, so this may be called repeatedly. text_ starts empty, so an
// empty first text returns here with lines_ still 0.
void RefusalOverlay::show(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    const TextPicture picture = drawText(text, maxColumns, maxLines);
    columns_ = picture.columns;
    lines_ = picture.lines;
    // Without a texture the text is still recorded, and text() returns it.
    if (!texture_)
        return;
    // The picture comes from memory, whatever pixel buffer may be bound.
    BufferBindingGuard unpackBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The picture has the full texture size whatever the text, so its zeros wipe out what a longer
    // earlier text left. A row is 600 bytes, a multiple of GL's default unpack alignment of 4, so
    // rows need no filler.
    texSubImage2d(texture_->id(), 0, 0, picture.width, picture.height, GL_LUMINANCE,
                  GL_UNSIGNED_BYTE, picture.pixels.data());
}

void RefusalOverlay::draw(const GlStateCache::Box& frame) const {
    if (!program_ || lines_ == 0)
        return;
    // Whole characters that fit, after a margin and a padding on both sides. In a 320 x 180 frame
    // that is (320 - 24) / 6 = 49 columns and (90 - 8 - 8) / 13 = 5 lines. A tiny frame gives zero
    // or less and draws nothing.
    const int columns = std::min(columns_, (frame.width - 2 * (margin + padding)) / glyphWidth);
    const int lines = std::min(lines_, (frame.height / 2 - margin - 2 * padding) / glyphHeight);
    if (columns <= 0 || lines <= 0)
        return;
    const int width = columns * glyphWidth + 2 * padding;
    const int height = lines * glyphHeight + 2 * padding;
    // Window coordinates grow upwards, so the box's lower edge is found by going down from the
    // frame's top. With 5 lines the box is 5 * 13 + 8 = 73 high, and in a frame 180 high at y 0 it
    // starts at 180 - 8 - 73 = 99, above the middle.
    const GlStateCache::Box box{frame.x + margin, frame.y + frame.height - margin - height, width,
                                height};
    // Must come before the calls below: the uniforms go to the program it makes current and the
    // pointer to the buffer it binds. It lives to the end of the function, past the draw call.
    OverlayDrawState state(box, program_->id(), quad_->id(), texture_->id());
    glUniform2f(boxSizeLocation_, float(width), float(height));
    // The cut size, not the text's own: texels past it are left out, so long lines lose their ends
    // and long texts their last lines.
    glUniform2f(shownLocation_, float(columns * glyphWidth), float(lines * glyphHeight));
    // With a buffer bound the null pointer means offset 0 in it, and stride 0 means the pairs of
    // floats lie close together.
    glVertexAttribPointer(cornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

} // namespace KyWatch
