#pragma once
// The picture of a decoded Theora frame written into a Ky::Image, rows bottom-up (the picture's
// first row is the image's last), four bytes a pixel in R-G-B-A order: the layout an RGBA texture
// holds, which drivers copy without converting (three-byte or B-G-R-A pixels cost a conversion
// pass inside the upload). Without Y'CbCr output: R, G, B by the BT.601 video-range transform in
// 16.16 fixed point, then 255; with linear output those R, G, B then made linear (the sRGB
// transfer undone, round(255 srgbToLinear(v / 255))), for frame buffers that hold linear values.
// With Y'CbCr output: Y', Cb, Cr, 255, so that a texel reads R = Y', G = Cb, B = Cr for the
// shader that converts them. GL-free apart from the Image's own storage.

#include <theora/codec.h>

namespace Ky {

class Image;

// linearOutput counts only without ycbcrOutput. False (image untouched) when the picture is empty, does not lie inside the planes, or the
// Image cannot be allocated. Ends with image.unmap(false).
bool convertTheoraFrame(const th_ycbcr_buffer planes, const th_info& info, bool ycbcrOutput,
                        bool linearOutput, Image& image);

} // namespace Ky
