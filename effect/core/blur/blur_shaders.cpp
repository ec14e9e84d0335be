/*
 * Links the GL programs of the blur passes from shader files and shares them between the five
 * built-in sets through shared pointers. A set starts as a list of file names; create fills its
 * two columns and its copying program, first looking for a set that already holds a column of the
 * same files and linking sixteen programs otherwise. Texel passes follow the same search one at a
 * time, when first asked for. Sharing rests on comparing file names and patch lists, so two sets
 * share a column only where these agree exactly. Destroying a set drops its references alone, and
 * a program lives on while another set holds it.
 */
#include "effect/core/blur/blur_shaders.h"

#include "base/data_bank.h"
#include "effect/core/util/display_programs.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
#include "gfx/shaders/shader_patch.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Kyed::Effect::Util {

namespace {

// The closing null is needed: buildBlurProgram and samePatches walk these lists until they meet
// it. The order counts too, as the patches are loaded in it and lists in another order compare as
// different.
const char* const colourMixPatches[] = {"blur-mix.glsl", "blur-mix-color.glsl", nullptr};
const char* const focusMixPatches[] = {"blur-mix.glsl", "blur-focus.glsl", nullptr};

// The mixing programs read the source from unit 0 and the work texture from unit 1; every other
// program reads its one texture from unit 0.
void assignSamplers(Ky::Program& program) {
    // glUniform1i writes to the current program, so this one is made current first. The values
    // stay in the program object, so one assignment after linking serves every set that shares it.
    ScopedProgram current(program.id());
    const std::int32_t source = program.uniformLocation("texture_source", true);
    const std::int32_t texture = program.uniformLocation("texture", true);
    // A location of -1 means the linked program has no such uniform, which tells the plain
    // programs from the mixing ones.
    if (source >= 0) {
        glUniform1i(source, 0);
        glUniform1i(texture, 1);
    } else {
        glUniform1i(texture, 0);
    }
}

// The program of the vertex and fragment files, the fragment shader reading defines as its
// "DEFINES" file, both patched when patch is not empty; linked, its samplers assigned.
std::shared_ptr<Ky::Program> linkedBlurProgram(const char* vertexFile, const char* fragmentFile,
                                               const Ky::ShaderPatch& patch,
                                               const std::string& defines) {
    DataBank plainBank(nullptr, 0);
    DataBank definesBank(defines.c_str(), long(defines.size()));
    std::shared_ptr<Ky::Shader> vertex;
    std::shared_ptr<Ky::Shader> fragment;
    if (patch.empty()) {
        // The vertex stage takes no definitions, so one cached shader can serve every tap count;
        // the fragment text differs per count under one file name and must not be cached.
        vertex = Ky::Shader::load(GL_VERTEX_SHADER, vertexFile, true, plainBank);
        fragment = Ky::Shader::load(GL_FRAGMENT_SHADER, fragmentFile, false, definesBank);
    } else {
        vertex = Ky::Shader::loadPatched(GL_VERTEX_SHADER, vertexFile, patch, false, plainBank);
        fragment =
            Ky::Shader::loadPatched(GL_FRAGMENT_SHADER, fragmentFile, patch, false, definesBank);
    }
    std::shared_ptr<Ky::Program> program = Ky::Program::create();
    if (!program)
        throw std::runtime_error(std::string(fragmentFile) + ": failed to create program object");
    program->addShader(vertex);
    program->addShader(fragment);
    program->link();
    assignSamplers(*program);
    return program;
}

// Compares the text, since equal literals need not share an address. Null matches nothing, not
// even null, so a set without a texel fragment never counts as holding a texel pass.
bool sameFile(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Null-ended lists of the same files in the same order; null is the empty list.
bool samePatches(const char* const* a, const char* const* b) {
    // b cannot run past its end: if it ends first, sameFile gets a null and the answer is false.
    // The colour and focus lists agree on "blur-mix.glsl" and part at the second entry.
    for (; a != nullptr && *a != nullptr; ++a, ++b) {
        if (b == nullptr || !sameFile(*a, *b))
            return false;
    }
    return b == nullptr || *b == nullptr;
}

// Every built-in set, the ones whose programs another set may take.
std::array<BuiltInBlurShaders*, 5> builtInSets() {
    // Asking for the instances creates the set objects if need be, but links nothing; a set not in
    // use simply has empty entries.
    return {&NoAlphaBlurShaders::instance(), &AlphaBlurShaders::instance(),
            &NoAlphaFocalBlurShaders::instance(), &AlphaFocalBlurShaders::instance(),
            &CubeBlurShaders::instance()};
}

} // namespace

Ky::Program* BlurShaders::texelProgram(int) {
    return nullptr;
}

void BlurShaders::destroy() {
    for (auto& program : programs)
        program.reset();
    for (auto& program : secondPrograms)
        program.reset();
    for (auto& program : texelPrograms)
        program.reset();
    directProgram.reset();
}

Ky::Program* BuiltInBlurShaders::texelProgram(int count) {
    // The range check must come before the indexing: count 1 uses entry 0, while count 0 would
    // wrap to a huge index.
    if (files_.texelFragment == nullptr || count < 1 || count > maxBlurTexels)
        return nullptr;
    std::shared_ptr<Ky::Program>& entry = texelPrograms[std::size_t(count - 1)];
    if (!entry)
        entry = heldTexelProgram(files_.vertex, files_.texelFragment, count);
    // If linking throws, the entry stays empty and the next call tries again.
    if (!entry)
        entry = linkedBlurProgram(files_.vertex, files_.texelFragment, Ky::ShaderPatch(),
                                  texelDefineText(count));
    return entry.get();
}

const BlurPrograms* BuiltInBlurShaders::heldColumn(const char* vertexFile, const char* fragmentFile,
                                                   const char* const* patchFiles) {
    for (const BuiltInBlurShaders* set : builtInSets()) {
        const BlurShaderFiles& files = set->files_;
        // The first entry stands for the whole column, because create moves in complete columns
        // and destroy empties them together. First columns are unpatched, hence the null list;
        // without that comparison a plain column could be taken for the mixing one, whose files
        // are the same.
        if (set->programs.front() && sameFile(files.vertex, vertexFile) &&
            sameFile(files.fragment, fragmentFile) && samePatches(nullptr, patchFiles))
            return &set->programs;
        if (set->secondPrograms.front() && sameFile(files.secondVertex, vertexFile) &&
            sameFile(files.secondFragment, fragmentFile) &&
            samePatches(files.secondPatches, patchFiles))
            return &set->secondPrograms;
    }
    return nullptr;
}

std::shared_ptr<Ky::Program> BuiltInBlurShaders::heldTexelProgram(const char* vertexFile,
                                                                  const char* texelFragmentFile,
                                                                  int count) {
    for (const BuiltInBlurShaders* set : builtInSets()) {
        const std::shared_ptr<Ky::Program>& held = set->texelPrograms[std::size_t(count - 1)];
        if (held && sameFile(set->files_.vertex, vertexFile) &&
            sameFile(set->files_.texelFragment, texelFragmentFile))
            return held;
    }
    return nullptr;
}

BlurPrograms BuiltInBlurShaders::column(const char* vertexFile, const char* fragmentFile,
                                        const char* const* patchFiles) {
    // Copying the array shares ownership of its sixteen programs, so they outlast the set they
    // were found in.
    if (const BlurPrograms* held = heldColumn(vertexFile, fragmentFile, patchFiles))
        return *held;
    BlurPrograms built;
    buildBlurProgram(vertexFile, fragmentFile, patchFiles, built);
    return built;
}

// Everything is built into locals first, so an error in any step leaves the members untouched; the
// moves at the end cannot fail.
void BuiltInBlurShaders::create() {
    std::shared_ptr<Ky::Program> direct = loadDisplayProgram(files_.directProgram);
    BlurPrograms first = column(files_.vertex, files_.fragment, nullptr);
    BlurPrograms second = column(files_.secondVertex, files_.secondFragment, files_.secondPatches);
    programs = std::move(first);
    secondPrograms = std::move(second);
    directProgram = std::move(direct);
}

void buildBlurProgram(const char* vertexFile, const char* fragmentFile,
                      const char* const* patchFiles, BlurPrograms& out) {
    DataBank plainBank(nullptr, 0);
    Ky::ShaderPatch patch;
    for (const char* const* file = patchFiles; file != nullptr && *file != nullptr; ++file)
        patch.load(*file, plainBank);
    // An error part way leaves the earlier entries of out filled; column passes a local array,
    // which is then discarded.
    for (int taps = 1; taps <= maxBlurTaps; ++taps)
        out[taps - 1] = linkedBlurProgram(vertexFile, fragmentFile, patch, blurDefineText(taps));
}

NoAlphaBlurShaders::NoAlphaBlurShaders()
    : BuiltInBlurShaders({"post-direct.mf", "post-v.glsl", "blur-f.glsl", "post-v.glsl",
                          "blur-f.glsl", colourMixPatches, "blur-texel-f.glsl"}) {}

AlphaBlurShaders::AlphaBlurShaders()
    : BuiltInBlurShaders({"post-direct.mf", "post-v.glsl", "blur-alpha-f.glsl", "post-v.glsl",
                          "blur-alpha-f.glsl", colourMixPatches, "blur-texel-alpha-f.glsl"}) {}

// While NoAlphaBlurShaders holds its programs, the first column here is taken from it; the second
// is linked anew, as its patch list differs.
NoAlphaFocalBlurShaders::NoAlphaFocalBlurShaders()
    : BuiltInBlurShaders({"post-direct.mf", "post-v.glsl", "blur-f.glsl", "post-v.glsl",
                          "blur-f.glsl", focusMixPatches, "blur-texel-f.glsl"}) {}

AlphaFocalBlurShaders::AlphaFocalBlurShaders()
    : BuiltInBlurShaders({"post-direct.mf", "post-v.glsl", "blur-alpha-f.glsl", "post-v.glsl",
                          "blur-alpha-f.glsl", focusMixPatches, "blur-texel-alpha-f.glsl"}) {}

// The null texel fragment makes texelProgram answer null for this set, and the null patch list
// leaves its second column unpatched.
CubeBlurShaders::CubeBlurShaders()
    : BuiltInBlurShaders({"post-cube-direct.mf", "post-v.glsl", "blur-f.glsl", "post-cube-v.glsl",
                          "blur-cube-f.glsl", nullptr, nullptr}) {}

// The sets are never deleted: their programs are dropped by the last release, while a context is
// current, and no GL object may outlive it in a destructor run at exit.
NoAlphaBlurShaders& NoAlphaBlurShaders::instance() {
    static NoAlphaBlurShaders* const set = new NoAlphaBlurShaders;
    return *set;
}

AlphaBlurShaders& AlphaBlurShaders::instance() {
    static AlphaBlurShaders* const set = new AlphaBlurShaders;
    return *set;
}

NoAlphaFocalBlurShaders& NoAlphaFocalBlurShaders::instance() {
    static NoAlphaFocalBlurShaders* const set = new NoAlphaFocalBlurShaders;
    return *set;
}

AlphaFocalBlurShaders& AlphaFocalBlurShaders::instance() {
    static AlphaFocalBlurShaders* const set = new AlphaFocalBlurShaders;
    return *set;
}

CubeBlurShaders& CubeBlurShaders::instance() {
    static CubeBlurShaders* const set = new CubeBlurShaders;
    return *set;
}

} // namespace Kyed::Effect::Util
