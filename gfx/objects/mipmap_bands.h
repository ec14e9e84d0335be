#pragma once
// A mipmap level of a 2D texture generated in bands of rows, one call each, so that a large level
// is not one long call: each band blits the whole level below onto the whole level with linear
// filtering, scissored to the band's rows. Every sample thus falls where it falls in the level's
// generation in one piece (a blit of the band's source rows alone would shift the samples by a
// rounding of the band's coordinates, which an sRGB texture's filtering shows), and the level
// equals, byte for byte, the one glGenerateMipmap makes from the same level below: on llvmpipe for
// the colour-renderable formats, even and odd sides alike, sRGB ones blitted with
// GL_FRAMEBUFFER_SRGB on (the blit then decodes and encodes, as the generation does). Two frame
// buffers made on first use hold the two levels. Main thread only, with the context current.

#include <cstdint>

namespace Ky {

class MipmapBands {
public:
    // Generates levels of texture (a 2D texture of internalFormat, width x height at level 0, its
    // levels allocated). Makes nothing yet.
    MipmapBands(std::uint32_t texture, std::uint32_t internalFormat, std::int32_t width,
                std::int32_t height);
    // Deletes the frame buffers.
    ~MipmapBands();
    MipmapBands(const MipmapBands&) = delete;
    MipmapBands& operator=(const MipmapBands&) = delete;

    // Whether level (above 0) can be generated in bands: the context blits between frame buffers,
    // has GL_FRAMEBUFFER_SRGB when the format is sRGB, and takes the level and the one below as
    // complete frame buffers (no compressed format does). Attaches the two levels on the first
    // call for a level. False once the frame buffers could not be made.
    bool prepare(int level);
    // Writes rows [first, first + count) of the level prepared last from the whole level below.
    void generateRows(std::int32_t first, std::int32_t count);

private:
    std::uint32_t texture_;
    std::uint32_t internalFormat_;
    std::int32_t width_;
    std::int32_t height_;
    std::uint32_t source_ = 0; // the frame buffer reading the level below
    std::uint32_t target_ = 0; // the frame buffer drawing into the level
    int level_ = 0;            // the level attached, 0 for none
    bool complete_ = false;
    bool failed_ = false;
};

} // namespace Ky
