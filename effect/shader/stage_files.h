#pragma once
// The bank's stage files by lighting model. The model and the two-sided switch are the only
// request parts that choose files; everything else reaches the stages through the prologue.

#include "effect/core/scene/shader_bank_types.h"

#include <cstddef>
#include <cstdint>

namespace Kyed::Effect::ShaderBank {

struct StageFiles {
    const char* baseName; // the program's cache name before its key
    const char* vertex;
    const char* fragment;
    const char* twoSidedFragment; // the fragment file when TWO_SIDED is set
};

constexpr std::size_t modelCount = 6;

// The files of models 0 to 5, in model order.
extern const StageFiles stageFilesByModel[modelCount];

// The files of the options' model, or null for a model outside 0-5.
const StageFiles* stageFilesFor(std::int32_t model);

// The fragment file the options select from files.
inline const char* fragmentFileFor(const StageFiles& files, const Options& options) {
    return options.hasFlag(Options::TwoSided) ? files.twoSidedFragment : files.fragment;
}

} // namespace Kyed::Effect::ShaderBank
