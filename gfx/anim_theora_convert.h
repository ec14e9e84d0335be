#pragma once
// The picture of a decoded Theora frame written into a Ky::Image, rows bottom-up (the picture's
// first row is the image's last). Without Y'CbCr output: 3 channels R, G, B by the BT.601
// video-range transform in 16.16 fixed point. With it: 4 channels stored Cr, Cb, Y', 255 with the
// bgr flag, so that a BGRA upload reads R = Y', G = Cb, B = Cr. GL-free apart from the Image's
// own storage.

#include <theora/codec.h>

namespace Ky {

class Image;

// False (image untouched) when the picture is empty, does not lie inside the planes, or the
// Image cannot be allocated. Ends with image.unmap(false).
bool convertTheoraFrame(const th_ycbcr_buffer planes, const th_info& info, bool ycbcrOutput,
                        Image& image);

} // namespace Ky
