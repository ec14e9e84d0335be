/*
 * Holds the table that turns a lighting model number into stage file names, with a checked lookup.
 * The number is the row index, so reordering rows changes what each model draws with.
 */
#include "effect/shader/stage_files.h"

namespace Kyed::Effect::ShaderBank {

// The colour-map model shares the Phong vertex stage; the shadow models have no two-sided variant.
const StageFiles stageFilesByModel[modelCount] = {
    {"sb/gouraud", "sb/gouraud-v.glsl", "sb/gouraud-f.glsl", "sb/gouraud-2s-f.glsl"},
    {"sb/phong", "sb/phong-v.glsl", "sb/phong-f.glsl", "sb/phong-2s-f.glsl"},
    {"sb/colormap", "sb/phong-v.glsl", "sb/colormap-f.glsl", "sb/colormap-2s-f.glsl"},
    {"sb/depth", "sb/depth-v.glsl", "sb/depth-f.glsl", "sb/depth-f.glsl"},
    {"sb/variance_p", "sb/variance-perspex-v.glsl", "sb/variance-perspex-f.glsl",
     "sb/variance-perspex-f.glsl"},
    {"sb/variance_o", "sb/variance-ortho-v.glsl", "sb/variance-ortho-f.glsl",
     "sb/variance-ortho-f.glsl"},
};

const StageFiles* stageFilesFor(std::int32_t model) {
    // The count is cast so that both comparisons are signed: -1 and 6 give null, 5 the last row.
    if (model < 0 || model >= static_cast<std::int32_t>(modelCount))
        return nullptr;
    return &stageFilesByModel[model];
}

} // namespace Kyed::Effect::ShaderBank
