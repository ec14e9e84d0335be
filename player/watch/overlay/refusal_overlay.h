#pragma once
// The reason a saved change was refused, shown on the picture: the first lines of a text (as many
// as fit, each cut to what fits) in light letters on a dark translucent box in the top left corner
// of the played frame, drawn over the frame after the player has drawn it. The box keeps to the
// frame's upper half, so the picture stays in view; a frame too small for one character shows
// nothing.
//
// Its program, quad and texture are made once, when it is made (below OpenGL 2.1 nothing is made
// and nothing is shown); the text's texture is updated only when the text changes. Drawing changes
// GL state through glStateCache only and puts every state it changed back; it leaves generic
// vertex attribute 0 pointing into its quad, as every user of that attribute sets its own pointer
// before drawing. Main thread only, with
// the context current.

#include "gfx/state/gl_state_cache.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ky {
class HwBuffer;
class Program;
class Texture;
} // namespace Ky

namespace KyWatch {

class RefusalOverlay {
public:
    // The most characters of a line and the most lines shown.
    static constexpr int maxColumns = 100;
    static constexpr int maxLines = 8;
    // Pixels between the box and the frame's edges, and between the box's edges and the text.
    static constexpr int margin = 8;
    static constexpr int padding = 4;

    // Throws std::runtime_error when GL gives no texture or buffer; shader errors pass on.
    RefusalOverlay();
    ~RefusalOverlay();
    RefusalOverlay(const RefusalOverlay&) = delete;
    RefusalOverlay& operator=(const RefusalOverlay&) = delete;

    // The text shown from now on; an empty text shows nothing.
    void show(const std::string& text);
    const std::string& text() const { return text_; }

    // Draws the text over frame (a box in window coordinates of the current frame buffer).
    void draw(const GlStateCache::Box& frame) const;

private:
    std::shared_ptr<Ky::Program> program_;
    std::shared_ptr<Ky::HwBuffer> quad_;
    std::shared_ptr<Ky::Texture> texture_;
    std::int32_t boxSizeLocation_ = -1;
    std::int32_t shownLocation_ = -1;
    std::string text_;
    // The drawn text's longest line and its lines.
    int columns_ = 0;
    int lines_ = 0;
};

} // namespace KyWatch
