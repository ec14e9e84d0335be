/*
 * Records GL calls by standing between the program and the driver while a GlCallCounter is alive.
 * Its constructor puts counting thunks in place of the loaded entry points in KyGl, and each thunk
 * records the call before passing it on to the driver. The destructor puts the driver's pointers
 * back, and the query methods read the list of recorded calls in between.
 */
#include "tests/support/gl_call_counter.h"

#include "gfx/binding/gl_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>

namespace KyTest {

namespace {

GlCallCounter* liveCounter = nullptr;

} // namespace

GlCallCounter::GlCallCounter() {
    // Checked before anything is swapped: a second swap would save the thunks themselves as the
    // driver's pointers, and each thunk would then call itself without end.
    if (liveCounter)
        throw std::logic_error("GlCallCounter: another counter is alive");
    GlCallCounting::linkInterposers();
    GlCallCounting::swapInLoadedThunks();
    liveCounter = this;
}

GlCallCounter::~GlCallCounter() {
    liveCounter = nullptr;
    GlCallCounting::swapOutLoadedThunks();
}

GlCallCounter* GlCallCounter::active() {
    return liveCounter;
}

std::size_t GlCallCounter::count(const std::string& name) const {
    std::size_t n = 0;
    for (const GlCall& call : calls_)
        n += call.name == name ? 1 : 0;
    return n;
}

std::vector<std::string> GlCallCounter::names() const {
    std::vector<std::string> result;
    result.reserve(calls_.size());
    for (const GlCall& call : calls_)
        result.push_back(call.name);
    return result;
}

std::vector<GlCall> GlCallCounter::callsOf(const std::string& name) const {
    std::vector<GlCall> result;
    for (const GlCall& call : calls_) {
        if (call.name == name)
            result.push_back(call);
    }
    return result;
}

// A glViewport call whose arguments print as 0, 0, 4 and 4 gives "glViewport(0, 0, 4, 4)".
std::string toString(const GlCall& call) {
    std::ostringstream out;
    out << call.name << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i)
        out << (i ? ", " : "") << call.args[i];
    out << ")";
    return out.str();
}

// Judged by the full name alone, not the arguments: glTexImage2D counts even when it respecifies
// an existing texture, glBindTexture does not.
bool createsObjectOrStorage(const GlCall& call) {
    static const std::set<std::string> creating = {
        "glGenTextures",
        "glTexImage1D",
        "glTexImage2D",
        "glTexImage3D",
        "glTexStorage1D",
        "glTexStorage2D",
        "glTexStorage3D",
        "glGenBuffers",
        "glBufferData",
        "glNamedBufferDataEXT",
        "glCreateProgram",
        "glCreateShader",
        "glGenFramebuffersEXT",
        "glGenRenderbuffersEXT",
        "glRenderbufferStorageEXT",
        "glRenderbufferStorageMultisampleEXT",
        "glNamedRenderbufferStorageEXT",
        "glNamedRenderbufferStorageMultisampleEXT",
    };
    return creating.count(call.name) != 0;
}

namespace GlCallCounting {

// RTLD_NEXT searches past the object holding this code, so a function of the same name defined
// here is not found in place of the library's. A missing function aborts, so callers never get
// null.
void* realGlFunction(const char* name) {
    void* function = dlsym(RTLD_NEXT, name);
    if (!function) {
        std::fprintf(stderr, "GlCallCounter: the GL library has no %s\n", name);
        std::abort();
    }
    return function;
}

namespace {

// A counting thunk per loaded entry point: the tag holds the name and the driver's pointer while
// the thunk stands in for it.
template <class Function> struct Thunk;

template <class Result, class... Args> struct Thunk<Result(APIENTRYP)(Args...)> {
    template <class Tag> static Result APIENTRY call(Args... args) {
        Recorder{Tag::name}(args...);
        return Tag::real(args...);
    }
};

// A tag type per entry gives entries of the same signature separate thunks, each with its own name
// and saved pointer.
#define KY_GL_ENTRY(group, type, entry)                                                            \
    struct Tag_##entry {                                                                           \
        static constexpr const char* name = #entry;                                                \
        static inline type real = nullptr;                                                         \
    };
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY

} // namespace

void swapInLoadedThunks() {
// An entry the driver did not load stays null, so code that tests the pointer gets the same answer
// as without a counter.
#define KY_GL_ENTRY(group, type, entry)                                                            \
    Tag_##entry::real = KyGl::entry;                                                               \
    if (KyGl::entry)                                                                               \
        KyGl::entry = &Thunk<type>::call<Tag_##entry>;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
}

void swapOutLoadedThunks() {
// Only an entry still holding its thunk is restored; a pointer loaded anew in the meantime is
// kept.
#define KY_GL_ENTRY(group, type, entry)                                                            \
    if (KyGl::entry == &Thunk<type>::call<Tag_##entry>)                                            \
        KyGl::entry = Tag_##entry::real;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
}

} // namespace GlCallCounting

} // namespace KyTest
