#pragma once
// Making a render target of a luminance format that the driver cannot render to: the target is
// made once more with the colour counterpart of the format (GL_LUMINANCE -> GL_RGB,
// GL_SLUMINANCE_ALPHA -> GL_SRGB_ALPHA, ...; Ky::colorFormat), and a target that stays incomplete
// fails with the maker's prefix and the frame-buffer status text.

#include "gfx/objects/texture_formats.h"

#include <cstdint>

namespace Kyed::Effect {

// Whether a frame-buffer status is GL_FRAMEBUFFER_COMPLETE_EXT.
bool isCompleteStatus(std::uint32_t status);

// Throws std::runtime_error with prefix followed by Ky::FrameBuffer::statusText(status).
[[noreturn]] void throwIncompleteTarget(const char* prefix, std::uint32_t status);

// attempt(format) makes the target of a requested format and answers its frame-buffer status.
// When that is not complete and format is a luminance format, attempt runs once more with its
// colour counterpart; a last status that is not complete throws (throwIncompleteTarget).
template <class Attempt>
void makeWithLuminanceRetry(std::uint32_t format, const char* prefix, Attempt&& attempt) {
    std::uint32_t status = attempt(format);
    if (!isCompleteStatus(status) && Ky::isLuminanceFormat(format))
        status = attempt(Ky::colorFormat(format));
    if (!isCompleteStatus(status))
        throwIncompleteTarget(prefix, status);
}

} // namespace Kyed::Effect
