#pragma once
// The shader sets of the blur passes: per kind of blur one process-wide set of programs built from
// the built-in data bank — sixteen pass programs (one per number of taps on each side), sixteen
// second programs (mixing with the source, or sampling a cube map) and a program that copies the
// source unchanged. A set is made by its first user and its programs dropped when its last user
// lets go (Kyed::Effect::Util::StaticData); the set object itself lives until the process ends.
// Sets built from the same files link the same programs: a set that is made while another holds
// such a column (or texel pass) takes that one's programs instead of linking them again, so the
// plain, focal and cube sets share their first passes. Main thread only, with the context current.

#include "effect/core/blur/blur_kernel.h"
#include "effect/core/util/static_data.h"

#include <array>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect::Util {

using BlurPrograms = std::array<std::shared_ptr<Ky::Program>, maxBlurTaps>;
using TexelBlurPrograms = std::array<std::shared_ptr<Ky::Program>, maxBlurTexels>;

class BlurShaders : public StaticData {
public:
    // Entry k-1: the pass program for k taps on each side.
    BlurPrograms programs;
    // Entry k-1: the mixing program (or, for cube maps, the face-sampling program) for k taps.
    BlurPrograms secondPrograms;
    // Copies the source unchanged (used when the radius is 0).
    std::shared_ptr<Ky::Program> directProgram;

    // The horizontal pass over whole texels for a texel kernel of `count` texels (1 to
    // maxBlurTexels), built on its first use and kept with the set's other programs; null when
    // the set has none (cube maps). Building errors propagate.
    virtual Ky::Program* texelProgram(int count);

protected:
    BlurShaders() = default;
    ~BlurShaders() = default;

    // Drops every program.
    void destroy() override;

    // Entry n-1: the texel pass for n texels, once built.
    TexelBlurPrograms texelPrograms;
};

// The files of a shader set in the data bank.
struct BlurShaderFiles {
    const char* directProgram;
    const char* vertex;
    const char* fragment;
    const char* secondVertex;
    const char* secondFragment;
    // Patch files applied to the second programs in order, null-ended; null for none.
    const char* const* secondPatches;
    // The fragment stage of the texel passes (with the vertex stage); null for none.
    const char* texelFragment;
};

// A set built from files of the data bank.
class BuiltInBlurShaders : public BlurShaders {
protected:
    explicit BuiltInBlurShaders(const BlurShaderFiles& files) : files_(files) {}
    ~BuiltInBlurShaders() = default;

    // Builds the three kinds of programs, taking the columns that another set holds already;
    // on failure the set keeps none.
    void create() override;
    Ky::Program* texelProgram(int count) override;

private:
    // The column built from the vertex and fragment files with the patches (null-ended list, or
    // null) as a built-in set holds it now, or null.
    static const BlurPrograms* heldColumn(const char* vertexFile, const char* fragmentFile,
                                          const char* const* patchFiles);
    // The texel pass of `count` texels built from the files as a built-in set holds it now, or
    // null.
    static std::shared_ptr<Ky::Program> heldTexelProgram(const char* vertexFile,
                                                         const char* texelFragmentFile, int count);
    // The column of the files: the one held by a set, or sixteen programs built now.
    static BlurPrograms column(const char* vertexFile, const char* fragmentFile,
                               const char* const* patchFiles);

    BlurShaderFiles files_;
};

// Opaque images: "post-direct.mf"; "post-v.glsl" + "blur-f.glsl"; the same patched with
// "blur-mix.glsl" and "blur-mix-color.glsl"; texel passes of "blur-texel-f.glsl".
class NoAlphaBlurShaders : public BuiltInBlurShaders {
public:
    static NoAlphaBlurShaders& instance();

private:
    NoAlphaBlurShaders();
};

// Images with alpha: as NoAlphaBlurShaders with "blur-alpha-f.glsl" and
// "blur-texel-alpha-f.glsl".
class AlphaBlurShaders : public BuiltInBlurShaders {
public:
    static AlphaBlurShaders& instance();

private:
    AlphaBlurShaders();
};

// The focal blur of opaque images: the mixing programs patched with "blur-mix.glsl" and
// "blur-focus.glsl".
class NoAlphaFocalBlurShaders : public BuiltInBlurShaders {
public:
    static NoAlphaFocalBlurShaders& instance();

private:
    NoAlphaFocalBlurShaders();
};

// The focal blur of images with alpha.
class AlphaFocalBlurShaders : public BuiltInBlurShaders {
public:
    static AlphaFocalBlurShaders& instance();

private:
    AlphaFocalBlurShaders();
};

// Cube-map faces: "post-cube-direct.mf"; "post-v.glsl" + "blur-f.glsl" for the pass from the
// work texture; "post-cube-v.glsl" + "blur-cube-f.glsl" for the pass that samples the cube map.
class CubeBlurShaders : public BuiltInBlurShaders {
public:
    static CubeBlurShaders& instance();

private:
    CubeBlurShaders();
};

// Builds the sixteen programs of one column: for k = 1 .. 16 the vertex stage from the data bank
// (shader cache on without patches) and the fragment stage from a data bank whose definitions are
// blurDefineText(k) (shader cache off: its name is the same for every k), both patched with the
// patch files (null-ended list, or null) and then without shader caching; linked, with
// "texture_source" on unit 0 and "texture" on unit 1 where the program has "texture_source", else
// "texture" on unit 0. Loading, compiling and linking errors propagate.
void buildBlurProgram(const char* vertexFile, const char* fragmentFile,
                      const char* const* patchFiles, BlurPrograms& out);

} // namespace Kyed::Effect::Util
