#pragma once
// Test support for project files: node classes registered under "test." keys that count their live
// instances, a node carrying every kind of property, a writer of hand-made project files, a music
// opener that needs no audio, and loading through the host's files.

#include "base/demo_writer.h"
#include "base/direct_file_system.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/music_output.h"
#include "player/project/project.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/player/project/timeline_test_support.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ProjectTest {

using Kyed::EffectGroup;
using Kyed::Project;
using Kyed::Effect::Node;

// Test nodes alive right now.
inline int liveNodes = 0;

template <class Base> class Counted : public Base {
public:
    template <class... Args>
    explicit Counted(const char* key, Args&&... args)
        : Base(std::forward<Args>(args)...), key_(key) {
        ++liveNodes;
    }
    ~Counted() override { --liveNodes; }
    const char* typeKey() const override { return key_; }

private:
    const char* key_;
};

struct AllPropsTag {};
template <int N> using P = Kyen::Unique<N, AllPropsTag>;

inline const Kyed::Effect::EnumChoice modes[] = {
    {0, "off"}, {3, "three"}, {7, "seven"}, {0, nullptr}};

using AllPropsBase = Kyed::Effect::NodeImpl<
    Kyed::Effect::DrawSource, Kyed::Effect::InputTypes<Kyed::Effect::DrawSink>,
    Kyed::Effect::StaticPropTypes<Kyed::Effect::StringPropImpl<P<0>>,
                                  Kyed::Effect::FilePropImpl<P<1>>>,
    Kyed::Effect::DynamicPropTypes<
        Kyed::Effect::FloatPropImpl<P<2>>, Kyed::Effect::BoundedFloatPropImpl<P<3>>,
        Kyed::Effect::IntPropImpl<P<4>>, Kyed::Effect::BoolPropImpl<P<5>>,
        Kyed::Effect::VectorPropImpl<P<6>, 4>, Kyed::Effect::BoundedVectorPropImpl<P<7>, 4>,
        Kyed::Effect::ColorPropImpl<P<8>>, Kyed::Effect::ColorAlphaPropImpl<P<9>>,
        Kyed::Effect::EnumPropImpl<P<10>>>>;

// A drawing node with a growable input and one property of every kind.
class AllPropsNode : public AllPropsBase {
public:
    AllPropsNode() {
        typedInput<0>()->configure("in", 0, 0, 0);
        typedStaticProp<0>()->init("title", "hello");
        typedStaticProp<1>()->init("file", "");
        typedDynamicProp<0>()->init("float", 0.5f);
        typedDynamicProp<1>()->init("bounded", -1.0f, 1.0f, 0.25f);
        typedDynamicProp<2>()->init("int", 7);
        typedDynamicProp<3>()->init("bool", true);
        typedDynamicProp<4>()->init("vector", 0.125f);
        typedDynamicProp<5>()->init("bounded vector", 0.0f, 2.0f, 1.5f);
        typedDynamicProp<6>()->init("colour", Kyed::Effect::Rgb{0.25f, 0.5f, 0.75f});
        typedDynamicProp<7>()->init("colour alpha", Kyen::Rgba{0.1f, 0.2f, 0.3f, 0.4f});
        typedDynamicProp<8>()->init("mode", modes, 3);
    }
    const char* label() const override { return "all"; }
    Kyed::Effect::FileProp& file() { return *typedStaticProp<1>(); }
    // Appends a sink holding source.
    void feedFrom(Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }
};

// The music of the project tests: it stands for a file that its file system opened, and plays
// nothing.
class FileMusic : public MusicOutput {
public:
    FileMusic(std::string name, Kyen::FileSystem& fs, std::string damage = {})
        : name_(std::move(name)), fs_(&fs), damage_(std::move(damage)) {}
    void play() override {}
    void stop() override {}
    void seek(std::uint64_t) override {}
    bool isPlaying() const override { return false; }
    std::uint64_t lengthMs() const override { return 0; }
    std::uint32_t latencyMs() override { return 0; }
    std::uint64_t position() const override { return 0; }
    std::string damage() const override { return damage_; }
    std::string_view damageFoundInPlay() const override { return damageFoundInPlay_; }
    // What playing finds wrong from now on.
    void findInPlay(std::string damage) { damageFoundInPlay_ = std::move(damage); }

    const std::string& name() const { return name_; }
    // The file system it was opened through.
    Kyen::FileSystem* fileSystem() const { return fs_; }

private:
    std::string name_;
    Kyen::FileSystem* fs_;
    std::string damageFoundInPlay_;
    std::string damage_;
};

// The music opener of the project tests: a FileMusic when fs opens name, else it throws.
inline std::unique_ptr<MusicOutput> openFileMusic(const std::string& name, Kyen::FileSystem& fs) {
    if (fs.openRead(name.c_str(), nullptr) == nullptr)
        throw std::runtime_error("no music file " + name);
    return std::make_unique<FileMusic>(name, fs);
}

// Registers the test node classes in the process-wide registry (once), after making sure that
// the registry also holds the real node families.
inline Kyed::Effect::NodeRegistry& registry() {
    using Kyed::Effect::NodeRegistry;
    if (NodeRegistry::registerAllHook() == nullptr)
        Kyed::Effect::installAllNodes();
    NodeRegistry& registry = NodeRegistry::instance();
    if (!registry.contains("test.draw")) {
        registry.registerNode("test.draw",
                              [] { return new Counted<NodeTest::DrawNode>("test.draw"); });
        registry.registerNode("test.colour",
                              [] { return new Counted<NodeTest::TestColorSource>("test.colour"); });
        registry.registerNode("test.record",
                              [] { return new Counted<NodeTest::RecordNode>("test.record"); });
        registry.registerNode("test.animated", [] {
            return new Counted<TimelineTest::AnimatedNode>("test.animated");
        });
        registry.registerNode("test.all", [] { return new Counted<AllPropsNode>("test.all"); });
        registry.registerNode("test.refuses", []() -> Node* {
            throw std::runtime_error("Missing required features: GL_TEST_feature");
        });
    }
    return registry;
}

inline std::unique_ptr<Node> make(const char* key) {
    return registry().create(key);
}

// A hand-made project file: the magic, the format byte, then values written through a serial
// stream writer. References are written as plain u32 ids.
class Crafted {
public:
    explicit Crafted(Encoding encoding) : text_(encoding == Encoding::Text) {
        out_ << "KYED" << (text_ ? 'a' : 'b');
        writer_ = std::make_unique<Kyed::DemoWriter>(out_, "");
        writer_->setTextMode(text_);
        writer_->setObjectIds(true);
    }

    Kyed::DemoWriter& writer() { return *writer_; }

    Crafted& u32(std::uint32_t value) {
        writer_->write(value);
        return *this;
    }
    Crafted& u64(std::uint64_t value) {
        writer_->write(value);
        return *this;
    }
    Crafted& i32(std::int32_t value) {
        writer_->write(value);
        return *this;
    }
    Crafted& str(const std::string& text) {
        writer_->writeString(text);
        return *this;
    }

    struct Header {
        std::uint32_t version = 3;
        std::uint32_t aspectWidth = 16;
        std::uint32_t aspectHeight = 9;
        std::uint64_t lengthMs = 300000;
        std::uint64_t span = 6000;
        std::string music;
    };
    Crafted& header(const Header& h) {
        u32(h.version);
        if (h.version != 0)
            u32(1);
        u32(h.aspectWidth).u32(h.aspectHeight).u32(120).u32(4).u64(0).u64(h.lengthMs).u64(0);
        if (h.version != 0)
            u64(h.span);
        return str(h.music);
    }
    Crafted& header() { return header(Header{}); }

    // A node entry: id, key and the record of a fresh node of that key (stream version 1).
    Crafted& node(std::uint32_t id, const char* key, const std::string& tableName = "",
                  bool withTableName = false) {
        u32(id).str(key);
        if (withTableName)
            str(tableName);
        std::unique_ptr<Node> fresh = make(key);
        fresh->writeHeader(*writer_);
        return *this;
    }
    // An effect entry: id, name, output id, roots (id, x, y).
    Crafted& effect(std::uint32_t id, const std::string& name, std::uint32_t output,
                    const std::vector<std::uint32_t>& roots) {
        u32(id).str(name).u32(output).u32(static_cast<std::uint32_t>(roots.size()));
        for (std::uint32_t root : roots)
            u32(root).i32(0).i32(0);
        return *this;
    }

    std::string bytes() {
        writer_.reset();
        return out_.str();
    }

private:
    bool text_;
    std::ostringstream out_;
    std::unique_ptr<Kyed::DemoWriter> writer_;
};

// The outcome of a load: the error text ("" when none), and which warning came.
struct Loaded {
    std::unique_ptr<Project> project = std::make_unique<Project>(openFileMusic);
    std::string error;
    bool orphaned = false;
    bool partial = false;
    bool interrupted = false;
};

inline Loaded loadFile(const std::string& path, const Project::Progress& progress = {},
                       bool allowMusic = false) {
    registry();
    Loaded loaded;
    Kyen::DirectFileSystem fs;
    try {
        Project::load(*loaded.project, path, allowMusic, fs, progress);
    } catch (const Project::OrphanedNodes&) {
        loaded.orphaned = true;
    } catch (const Project::PartialAnimation&) {
        loaded.partial = true;
    } catch (const Project::LoadInterrupted&) {
        loaded.interrupted = true;
    } catch (const std::runtime_error& error) {
        loaded.error = error.what();
    }
    return loaded;
}

inline Loaded loadBytes(const ScratchDirectory& dir, const std::string& bytes,
                        const Project::Progress& progress = {}, bool allowMusic = false) {
    dir.write("in.demo", bytes);
    return loadFile(dir.file("in.demo"), progress, allowMusic);
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return readAll(in);
}

// Saves through the host's files and answers the bytes written.
inline std::string saveBytes(Project& project, const std::string& path, Encoding encoding,
                             const std::string& basePath = "") {
    Kyen::DirectFileSystem fs;
    Project::save(project, path, encoding == Encoding::Text ? 1 : 0, basePath, fs);
    return fileBytes(path);
}

// Adds an effect of one root to the project; answers it.
inline EffectGroup* addEffect(Project& project, const std::string& name, Node* root) {
    auto* effect = new EffectGroup(&project, name);
    effect->addRoot(std::make_unique<EffectGroup::NodeRef>(root, 3, -4));
    effect->setOutput(root);
    project.addEffect(effect);
    return effect;
}

} // namespace ProjectTest
