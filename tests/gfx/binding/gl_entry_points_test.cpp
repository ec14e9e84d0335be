// The table of loaded entry points and how they are loaded, with a fake resolver (no OpenGL
// context needed).

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_entry_points.h"
#include "gfx/binding/gl_features.h"

#include "tests/gfx/binding/driver_strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace gl_entry_points_test {

namespace {

// Keeps every loaded pointer and puts them back, so that a test may load fakes without breaking
// the GL tests that run after it in the same process.
class EntryPointSnapshot {
public:
    // Includes the entry point list with the macro defined as an assignment, so each loaded
    // pointer is copied into the member of the same name with an underscore appended. The macro is
    // undefined after each inclusion because the list is expanded again below with another
    // meaning.
    EntryPointSnapshot() {
#define KY_GL_ENTRY(group, type, name) name##_ = KyGl::name;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    }
    // Runs on every way out of a test, including an early return or an exception from
    // `FakeResolver::of`. The tests declare the snapshot before the feature override, so the
    // override is gone by the time the pointers are put back.
    ~EntryPointSnapshot() {
#define KY_GL_ENTRY(group, type, name) KyGl::name = name##_;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    }

private:
// One member per entry of the list, each with the function pointer type of its own entry, so a new
// entry is saved and restored without a change here.
#define KY_GL_ENTRY(group, type, name) type name##_ = nullptr;
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
};

// Hands out a distinct fake address per name (never called) and records the names asked.
struct FakeResolver {
    // The table lives as long as the process and is never cleared, so a name keeps its fake
    // address from one test to the next.
    static std::map<std::string, std::uintptr_t>& addresses() {
        static std::map<std::string, std::uintptr_t> table;
        return table;
    }
    static std::set<std::string> missing;

    static Ky::GlProc resolve(const char* name) {
        // A missing name returns before the table is touched, so this call gives it no address.
        if (missing.count(name))
            return nullptr;
        auto& table = addresses();
        // `emplace` leaves an existing entry alone, so asking twice gives the same address. The
        // table only grows, which keeps addresses distinct: the first name gets 0x1000, the second
        // 0x1010, the third 0x1020.
        auto found = table.emplace(name, 0x1000 + 0x10 * table.size()).first;
        return reinterpret_cast<Ky::GlProc>(found->second);
    }
    // The fake address handed out for `name`.
    static Ky::GlProc of(const char* name) {
        // `at` throws for a name that no load has asked for, which fails the test instead of
        // comparing with a made-up address.
        return reinterpret_cast<Ky::GlProc>(addresses().at(name));
    }
};

// The entry points have different function pointer types; casting them to the common type lets
// them be compared with the resolver's addresses.
template <typename Pointer> Ky::GlProc asProc(Pointer pointer) {
    return reinterpret_cast<Ky::GlProc>(pointer);
}
std::set<std::string> FakeResolver::missing;

TEST(GlEntryPoints, ListHas476DistinctNames) {
    EXPECT_EQ(Ky::glLoadedEntryPointCount, 476u);
    std::set<std::string> names;
#define KY_GL_ENTRY(group, type, name) names.insert(#name);
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    // A set drops repeats, so a size equal to the entry count means that no name is listed twice.
    EXPECT_EQ(names.size(), 476u);
}

TEST(GlEntryPoints, GroupsHaveTheirSizes) {
    std::map<std::string, unsigned> sizes;
#define KY_GL_ENTRY(group, type, name) ++sizes[#group];
#include "gfx/binding/gl_entry_points.inc"
#undef KY_GL_ENTRY
    const std::map<std::string, unsigned> expected = {
        {"GL_1_4", 45},
        {"GL_1_5", 19},
        {"GL_2_0", 93},
        {"GL_2_1", 6},
        {"GL_3_0", 58},
        {"GL_3_1", 4},
        {"GL_3_2", 3},
        {"GL_3_3", 1},
        {"EXT_framebuffer_object", 17},
        {"EXT_framebuffer_blit_multisample", 2},
        {"ARB_instancing_and_format_query", 4},
        {"EXT_draw_buffers2", 6},
        {"EXT_direct_state_access", 206},
        {"ARB_debug_output", 4},
        {"ARB_map_buffer_range", 2},
        {"ARB_texture_storage", 6},
    };
    // Comparing whole maps also catches a group that is new, renamed or gone. The expected sizes
    // add up to the 476 entries of the test above.
    EXPECT_EQ(sizes, expected);
}

TEST(GlEntryPoints, EveryPointerTakesWhatTheResolverGivesForItsName) {
    EntryPointSnapshot keep;
    FakeResolver::missing = {"glCreateShader", "glTextureImage2DEXT"};
    // With version 4.5 the buffer functions are looked up by their core names, so `glBindBuffer`
    // is expected under its own name.
    Ky::GlFeatureOverride pose(driver("4.5", ""));
    Ky::loadGlEntryPoints(FakeResolver::resolve);
    // The set is static and would otherwise affect the loads of later tests.
    FakeResolver::missing.clear();
    EXPECT_EQ(asProc(glBindBuffer), FakeResolver::of("glBindBuffer"));
    EXPECT_EQ(asProc(glUseProgram), FakeResolver::of("glUseProgram"));
    EXPECT_EQ(asProc(glBindFramebufferEXT), FakeResolver::of("glBindFramebufferEXT"));
    EXPECT_EQ(asProc(glProgramUniformMatrix4x3dvEXT),
              FakeResolver::of("glProgramUniformMatrix4x3dvEXT"));
    EXPECT_EQ(glCreateShader, nullptr);
    EXPECT_EQ(glTextureImage2DEXT, nullptr);
}

TEST(GlEntryPoints, OldContextWithArbBuffersUsesTheArbFunctions) {
    EntryPointSnapshot keep;
    // The version that counts is the leading 1.4, not the 2.1 in parentheses. Being below 1.5 and
    // listing the ARB extension are both needed for the renamed lookup.
    Ky::GlFeatureOverride pose(driver("1.4 (2.1 Mesa 7.0.4)", "GL_ARB_vertex_buffer_object"));
    Ky::loadGlEntryPoints(FakeResolver::resolve);
    EXPECT_EQ(asProc(glBindBuffer), FakeResolver::of("glBindBufferARB"));
    EXPECT_EQ(asProc(glDeleteBuffers), FakeResolver::of("glDeleteBuffersARB"));
    EXPECT_EQ(asProc(glGenBuffers), FakeResolver::of("glGenBuffersARB"));
    EXPECT_EQ(asProc(glIsBuffer), FakeResolver::of("glIsBufferARB"));
    EXPECT_EQ(asProc(glBufferData), FakeResolver::of("glBufferDataARB"));
    EXPECT_EQ(asProc(glBufferSubData), FakeResolver::of("glBufferSubDataARB"));
    EXPECT_EQ(asProc(glGetBufferSubData), FakeResolver::of("glGetBufferSubDataARB"));
    EXPECT_EQ(asProc(glMapBuffer), FakeResolver::of("glMapBufferARB"));
    EXPECT_EQ(asProc(glUnmapBuffer), FakeResolver::of("glUnmapBufferARB"));
    EXPECT_EQ(asProc(glGetBufferParameteriv), FakeResolver::of("glGetBufferParameterivARB"));
    EXPECT_EQ(asProc(glGetBufferPointerv), FakeResolver::of("glGetBufferPointervARB"));
    // The query functions of the same group keep their core names.
    EXPECT_EQ(asProc(glGenQueries), FakeResolver::of("glGenQueries"));
    EXPECT_TRUE(hasBufferObjects());
}

TEST(GlEntryPoints, CoreBufferFunctionsStayWhenArbFallbackDoesNotApply) {
    EntryPointSnapshot keep;
    const std::pair<const char*, const char*> contexts[] = {
        {"1.4", ""},                            // no buffer objects at all
        {"1.5", "GL_ARB_vertex_buffer_object"}, // the core functions exist
        {"2.1 Mesa 9.0.3", "GL_ARB_vertex_buffer_object"},
    };
    for (const auto& [version, extensions] : contexts) {
        Ky::GlFeatureOverride pose(driver(version, extensions));
        Ky::loadGlEntryPoints(FakeResolver::resolve);
        // Each load overwrites the pointers of the previous pass, so the three contexts can share
        // one snapshot.
        EXPECT_EQ(asProc(glBindBuffer), FakeResolver::of("glBindBuffer")) << version;
        EXPECT_EQ(asProc(glGetBufferPointerv), FakeResolver::of("glGetBufferPointerv")) << version;
    }
}

} // namespace

} // namespace gl_entry_points_test
