// The material modifiers without a context, over writer-made files: keys in registration order,
// shapes and defaults; what each saves it loads again; the material chosen by a wrapping index;
// the field each writes, and nothing else; the later writer winning and holding; shininess
// truncated; the index read at every render while only the file reloads; a file's material
// untouched by a modifier of another file; the program modifier's empty and unconnected sources.

#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/scratch_directory.h"

#include "effect/core/graph/node_registry.h"
#include "effect/kym/nodes/kym_material_modifier_nodes.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kym_material_modifiers_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymWriter;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

// The list is compared whole with the registry's keys, so a modifier added to the registration
// belongs here at the same position. The round trip test loops over it too.
const std::vector<std::string> keys = {"kym.amb",  "kym.diff",   "kym.spec",   "kym.emit",
                                       "kym.shiny", "kym.shader", "kym.alpha", "kym.bump",
                                       "kym.flec.c", "kym.flec.s", "kym.flec",  "kym.frac.c",
                                       "kym.frac",  "kym.frac.r"};

NodeRegistry& registry() {
    static NodeRegistry made;
    // The static registry outlives the call and is shared by the tests of this process, so
    // registration runs just on the call that finds it empty.
    if (made.keys().empty())
        registerKymMaterialModifierNodes(made);
    return made;
}

std::unique_ptr<Node> make(const std::string& key) {
    // This pose lives only while the node is created and is gone when the node is returned. Tests
    // that go on to init and render hold their own through the fixture.
    const Ky::ReferenceDriverPose pose;
    return registry().create(key);
}

// Picks out the modifiers fed through a sink instead of an editable value. The shape test expects
// one input and no dynamic property of these four, and the reverse of the other ten.
bool takesInput(const std::string& key) {
    return key == "kym.shader" || key == "kym.flec.c" || key == "kym.flec.s" ||
           key == "kym.frac.c";
}

TEST(KymMaterialModifiers, KeysInOrderShapesAndDefaults) {
    EXPECT_EQ(registry().keys(), keys);
    EXPECT_TRUE(registry().categories().empty()) << "listed in the unnamed category only";
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const auto node = make(key);
        EXPECT_STREQ(node->label(), key.c_str());
        EXPECT_STREQ(node->typeKey(), key.c_str());
        EXPECT_STREQ(node->name(), key.c_str());
        EXPECT_EQ(node->formatVersion(), 0);
        ASSERT_EQ(node->staticPropCount(), 2u);
        // A cast to a reference throws std::bad_cast on another type, so these two lines also fix
        // the order: the file is property 0 and the material index property 1.
        EXPECT_EQ(dynamic_cast<FileProp&>(*node->staticProp(0)).path(), "");
        EXPECT_EQ(dynamic_cast<IntPropBase&>(*node->staticProp(1)).value(), 0);
        for (std::uint32_t i = 0; i < 2; ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "");
        if (takesInput(key)) {
            ASSERT_EQ(node->inputCount(), 1u);
            EXPECT_EQ(node->dynamicPropCount(), 0u);
            EXPECT_STREQ(node->input(0)->name(), "");
            EXPECT_EQ(node->input(0)->minSinks(), 1);
            EXPECT_EQ(node->input(0)->maxSinks(), 1);
            // One sink exists before anything is connected, and with minimum and maximum both 1
            // the count is fixed. The program test relies on this when it connects to sink 0
            // straight away.
            EXPECT_EQ(node->input(0)->sinkCount(), 1u);
        } else {
            EXPECT_EQ(node->inputCount(), 0u);
            ASSERT_EQ(node->dynamicPropCount(), 1u);
            EXPECT_STREQ(node->dynamicProp(0)->name(), "");
        }
    }
    for (const char* key : {"kym.amb", "kym.diff", "kym.spec", "kym.emit"}) {
        const auto node = make(key);
        const auto& colour = dynamic_cast<AbstractColorProp&>(*node->dynamicProp(0));
        EXPECT_TRUE(colour.hasAlpha()) << key;
        EXPECT_EQ(colour.colorModel(), 1) << key << ": HSV";
        // Value 0 is black whatever hue and saturation are, so the default colour is opaque black
        // and those two are left unchecked.
        EXPECT_EQ(colour.hsva().v, 0.0f) << key;
        EXPECT_EQ(colour.alpha(), 1.0f) << key;
    }
    struct Range {
        const char* key;
        float minimum, maximum, value;
    };
    // The casts below demand a bounded property for these five. The two whose default is 0 start
    // at their lower bound; the three factors start at 1, inside 0 to 10.
    for (const Range& r : {Range{"kym.shiny", 0, 128, 0}, Range{"kym.alpha", 0, 1, 0},
                           Range{"kym.flec", 0, 10, 1}, Range{"kym.frac", 0, 10, 1},
                           Range{"kym.frac.r", 0, 10, 1}}) {
        const auto node = make(r.key);
        const auto& p = dynamic_cast<BoundedFloatPropBase&>(*node->dynamicProp(0));
        EXPECT_EQ(p.minimum(), r.minimum) << r.key;
        EXPECT_EQ(p.maximum(), r.maximum) << r.key;
        EXPECT_EQ(p.value(), r.value) << r.key;
    }
    // The bump scale is read through the plain float type, with no bounds expected. The field test
    // later writes -4 through it.
    const auto bump = make("kym.bump");
    EXPECT_EQ(dynamic_cast<FloatPropBase&>(*bump->dynamicProp(0)).value(), 1.0f);
}

// Saves a node, loads the record into a fresh node of the same key and saves that one again. Equal
// records mean that what was written came back, in the text and the binary encoding alike.
TEST(KymMaterialModifiers, EachLoadsWhatItSaved) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        for (const std::string& key : keys) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            const auto saved = make(key);
            // The path, the index and the values below all differ from the defaults checked above,
            // so a load that left a default in place would give a different second record.
            dynamic_cast<FileProp&>(*saved->staticProp(0)).setPath("models/skin.kym");
            dynamic_cast<IntPropBase&>(*saved->staticProp(1)).setValue(-2);
            // Modifiers fed by a sink have no value to set and skip this. For the rest, 0.75 lies
            // inside each bounded range, the narrowest being 0 to 1, so clamping cannot alter it.
            if (saved->dynamicPropCount() == 1) {
                DynamicProperty& value = *saved->dynamicProp(0);
                if (auto* colour = dynamic_cast<AbstractColorProp*>(&value))
                    colour->setHsva({0.5f, 0.5f, 0.5f, 0.5f});
                else if (auto* ratio = dynamic_cast<BoundedFloatPropBase*>(&value))
                    ratio->setValue(0.75f);
                else
                    dynamic_cast<FloatPropBase&>(value).setValue(-3);
            }
            saved->setName("tint");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = make(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

// Gives each test its own scratch folder and file counter. The nodes are locals of the test
// bodies, so they are destroyed before the pose and the folder held here.
class KymModifierFiles : public ::testing::Test {
protected:
    // Three materials, "one", "two" and "three", of the colours of their writers' tests.
    std::string threeMaterials(const std::string& name) {
        // The counter is raised before use, so the first file of a test is written with 7001, the
        // next with 7002, and no two files made here share a number.
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Text, [](KymWriter& w) {
                          w.materials(3, [](KymWriter& m, std::uint32_t i) {
                              m.word(i == 0 ? "one" : i == 1 ? "two" : "three");
                          });
                      }),
                      ++second_);
        return folder_.file(name);
    }

    // Sets the path and index before init(), because the tests read scene() right after this
    // returns. The value property keeps its default until the test sets it.
    template <class T> std::unique_ptr<T> modifier(const std::string& path, int index = 0) {
        auto node = std::make_unique<T>();
        node->file().setPath(path);
        node->materialIndex().setValue(index);
        node->init();
        return node;
    }

    const Ky::ReferenceDriverPose pose_;
    ScratchDirectory folder_;
    long second_ = 7000;
};

TEST_F(KymModifierFiles, TheIndexWrapsOverTheMaterials) {
    const std::string path = threeMaterials("three.kym");
    // Three materials, so the index counts modulo 3 into 0 to 2: 4 gives 1, -1 gives 2 and -3
    // gives 0. A bare % would leave -1 negative, which is no valid position.
    const std::pair<int, std::size_t> cases[] = {{0, 0}, {4, 1}, {-1, 2}, {-3, 0}};
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        auto node = modifier<KymSetAmbientNode>(path, index);
        ASSERT_TRUE(node->scene());
        const std::vector<std::unique_ptr<Kym::Material>>& all = node->scene()->materials();
        // All three are blackened first, so a red other than 0 after the render can only come from
        // this node's write.
        for (const auto& m : all)
            m->setAmbient({0, 0, 0, 1});
        node->valueProp().setRgba({0.5f, 0.25f, 1, 0.75f});
        node->render();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Kyen::Rgba& a = all[i]->ambient();
            EXPECT_EQ(a.r != 0, i == expected) << i;
            if (i == expected) {
                EXPECT_EQ(a.a, 0.75f) << "alpha as it is";
            }
        }
    }
}

// Each value modifier writes its field and no other.
TEST_F(KymModifierFiles, EachValueModifierWritesItsOwnField) {
    const std::string path = threeMaterials("fields.kym");
    using M = Kym::Material;
    // One row for each modifier that has a value property: the key to create, the value to write
    // and how to read the field back. The four colours are told apart by their alpha, which
    // carries the value while red, green and blue are set to 1.
    struct Field {
        const char* key;
        float value;
        std::function<float(const M&)> read;
    };
    // The values are exact in float and inside the ranges of their properties, so they can be
    // compared with EXPECT_EQ. Hardness is an integer field, and 100 survives the truncation.
    const Field fields[] = {
        {"kym.amb", 0.5f, [](const M& m) { return m.ambient().a; }},
        {"kym.diff", 0.5f, [](const M& m) { return m.diffuse().a; }},
        {"kym.spec", 0.5f, [](const M& m) { return m.specular().a; }},
        {"kym.emit", 0.5f, [](const M& m) { return m.emission().a; }},
        {"kym.shiny", 100.0f, [](const M& m) { return float(m.hardness()); }},
        {"kym.alpha", 0.5f, [](const M& m) { return m.alphaTest(); }},
        {"kym.bump", -4.0f, [](const M& m) { return m.bumpScale(); }},
        {"kym.flec", 7.0f, [](const M& m) { return m.reflectivity(); }},
        {"kym.frac", 8.0f, [](const M& m) { return m.refractivity(); }},
        {"kym.frac.r", 9.0f, [](const M& m) { return m.refractionRatio(); }},
    };
    for (const Field& written : fields) {
        SCOPED_TRACE(written.key);
        auto node = make(written.key);
        dynamic_cast<FileProp&>(*node->staticProp(0)).setPath(path);
        node->init();
        // The value is set after init(), which suffices because it is render() that carries it
        // into the material.
        DynamicProperty& value = *node->dynamicProp(0);
        if (auto* colour = dynamic_cast<AbstractColorProp*>(&value))
            colour->setRgba({1, 1, 1, written.value});
        else if (auto* ratio = dynamic_cast<BoundedFloatPropBase*>(&value))
            ratio->setValue(written.value);
        else
            dynamic_cast<FloatPropBase&>(value).setValue(written.value);
        // The material as every other field finds it before the write.
        KymSetAmbientNode probe;
        // A node made by key is a plain Node without scene(), so a second modifier on the same
        // path gives access to the shared scene. The probe must not be rendered, or it would write
        // the ambient colour itself.
        probe.file().setPath(path);
        probe.init();
        const M& m = *probe.scene()->materials()[0];
        // Taken anew in each round, just before the render, so values left by an earlier round in
        // a shared scene count as the starting state and not as a change.
        std::vector<float> before;
        for (const Field& f : fields)
            before.push_back(f.read(m));
        node->render();
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            // This compares pointers, not text. It holds because written refers to an element of
            // this same array, so its own row has the identical pointer.
            if (fields[i].key == written.key)
                EXPECT_EQ(fields[i].read(m), written.value);
            else
                EXPECT_EQ(fields[i].read(m), before[i]) << fields[i].key << " unchanged";
        }
    }
}

TEST_F(KymModifierFiles, TheLaterWriterWinsAndHoldsAndShininessIsTruncated) {
    const std::string path = threeMaterials("writers.kym");
    auto first = modifier<KymSetShininessNode>(path, 1);
    // With three materials -2 wraps to 1, so both nodes aim at the same material by different
    // indices.
    auto second = modifier<KymSetShininessNode>(path, -2);
    // The rest depends on this: with separate scenes the second node would write to another
    // material than the one m refers to.
    ASSERT_EQ(first->scene(), second->scene()) << "one scene through the cache";
    const Kym::Material& m = *first->scene()->materials()[1];
    first->valueProp().setValue(10);
    // Rounding would give 128 here and 1 for the 0.99 below; truncation gives 127 and 0.
    second->valueProp().setValue(127.9f);
    first->render();
    second->render();
    EXPECT_EQ(m.hardness(), 127) << "toward zero";
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(m.hardness(), 127) << "held while neither draws";
    second->valueProp().setValue(128);
    second->render();
    EXPECT_EQ(m.hardness(), 128);
    second->valueProp().setValue(0.99f);
    second->render();
    EXPECT_EQ(m.hardness(), 0);
}

TEST_F(KymModifierFiles, TheIndexIsReadAtEveryRenderAndOnlyTheFileReloads) {
    const std::string a = threeMaterials("a.kym");
    const std::string b = threeMaterials("b.kym");
    auto node = modifier<KymSetDiffuseNode>(a, 0);
    // A pointer of its own to the scene of a, so that its materials can still be read after the
    // node has moved on to b.
    const Kym::ScenePtr first = node->scene();
    node->materialIndex().setValue(2);
    // The node is told which property changed by its address. For the index it keeps the scene,
    // and the next render picks up the new position.
    node->staticPropChanged(&node->materialIndex());
    EXPECT_EQ(node->scene(), first) << "no reload for the index";
    node->valueProp().setRgba({0, 1, 0, 1});
    node->render();
    EXPECT_EQ(first->materials()[2]->diffuse().g, 1.0f);
    EXPECT_NE(first->materials()[0]->diffuse().g, 1.0f);

    // A modifier of b leaves a's materials of the same names alone.
    node->file().setPath(b);
    // For the file the same call loads anew. The index is still 2, so the blue below goes to the
    // third material of b while the third of a keeps its green.
    node->staticPropChanged(&node->file());
    ASSERT_TRUE(node->scene());
    EXPECT_NE(node->scene(), first);
    node->valueProp().setRgba({0, 0, 1, 1});
    node->render();
    EXPECT_EQ(node->scene()->materials()[2]->diffuse().b, 1.0f);
    EXPECT_EQ(first->materials()[2]->diffuse().g, 1.0f);
    std::set<std::string> files;
    node->collectFiles(files);
    EXPECT_EQ(files.count(b), 1u);
}

TEST_F(KymModifierFiles, WithoutAFileOrMaterialsNothingIsWritten) {
    folder_.write("empty.kym", KyTest::kymFile(Kym::KymEncoding::Text, [](KymWriter&) {}), 1);
    folder_.write("broken.kym", KyTest::kymFile(Kym::KymEncoding::Text,
                                                [](KymWriter& w) { w.word("bogus"); }),
                  1);
    const ScopedLogCapture capture;
    // Three ways to have nothing to write to: no path, a file with no materials, so no count for
    // the index to wrap by, and a file that fails to load.
    for (const std::string& path :
         {std::string(), folder_.file("empty.kym"), folder_.file("broken.kym")}) {
        auto node = modifier<KymSetEmissionNode>(path);
        EXPECT_NO_THROW(node->render());
        EXPECT_NO_THROW(node->releaseResources());
    }
    // The capture spans all three rounds, so this also shows that the missing path and the empty
    // file log nothing.
    EXPECT_EQ(capture.messages().size(), 1u) << "the broken file's text";
}

// A program source whose bind answers no program, counting its calls.
class NoProgram : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "no program"; }
    // The expectations inside pin down how the modifier asks for its program: texture units from 0
    // and no interest in the next free one.
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) override {
        ++binds;
        EXPECT_EQ(firstUnit, 0u);
        EXPECT_EQ(nextUnit, nullptr);
        return nullptr;
    }
    std::shared_ptr<Ky::Program> program() override { return nullptr; }

    // Needed because the answer is null: the material's program alone could not tell a source that
    // was asked from one that was not.
    int binds = 0;
};

TEST_F(KymModifierFiles, TheProgramModifierWritesWhatItsSourceBindsAndNothingUnconnected) {
    const std::string path = threeMaterials("shader.kym");
    auto node = modifier<KymSetShaderNode>(path, 1);
    // Nothing is connected yet, so this render must get by without a source. The bind counted
    // below therefore belongs to the second render alone.
    EXPECT_NO_THROW(node->render()) << "unconnected: nothing";
    NoProgram source;
    ASSERT_TRUE(source.connect(node->input(0)->sink(0)));
    node->render();
    EXPECT_EQ(source.binds, 1);
    EXPECT_EQ(node->scene()->materials()[1]->program(), nullptr);
}

} // namespace

} // namespace kym_material_modifiers_test
