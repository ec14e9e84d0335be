// Loads arbitrary bytes as a KYED project file (the fifth byte picks the encoding, as in real
// files). The registry holds every node family and two node classes of this target: a drawing
// node with inputs and properties, and a colour source. A file that loads (with or without a
// warning) is saved in both encodings and the saved bytes are loaded again. Damaged files must end
// in an exception, never in a fault, a hang, an unbounded allocation or a node deleted twice.
// There is no GL context: the target poses as the reference driver, so that nodes that require
// features can be created. The process-wide file system holds no files.
//
// At start-up the target writes a few valid projects of its own into the corpus directory, so
// that the search starts beyond the header: a small graph with a link and animation, and one node
// of every registered key that loads without a context.

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/color_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "gfx/binding/reference_driver.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "tests/fuzz/corpus_directory.h"
#include "tests/support/one_file_system.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Kyed::Effect;

struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

using FuzzDrawBase =
    NodeImpl<DrawSource, InputTypes<DrawSink, SinkImpl<StreamType_color, ColorSource>>,
             StaticPropTypes<IntPropImpl<U<0>>>,
             DynamicPropTypes<FloatPropImpl<U<1>>, BoolPropImpl<U<2>>>>;

class FuzzDraw : public FuzzDrawBase {
public:
    FuzzDraw() {
        typedInput<0>()->configure("draw", 0, 0, 1);
        typedInput<1>()->configure("colour", 1, 2, 1);
        typedStaticProp<0>()->init("count", 3);
        typedDynamicProp<0>()->init("speed", 0.5f);
        typedDynamicProp<1>()->init("on", true);
    }
    const char* label() const override { return "fuzz.draw"; }
    void setColour(Node* source) { typedInput<1>()->typedSink(0).attach(source); }
    // Appends a drawing sink holding source.
    void feedFrom(Node* source) {
        auto& in = *typedInput<0>();
        in.addSink();
        in.typedSink(in.sinkCount() - 1).attach(source);
    }
};

class FuzzColour : public NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "fuzz.colour"; }
    Kyen::Rgba color() override { return {0.5f, 0.5f, 0.5f, 1.0f}; }
};

void registerFuzzNodes(NodeRegistry& registry) {
    registerAllNodes(registry);
    registry.registerNode("fuzz.draw", [] { return new FuzzDraw; });
    registry.registerNode("fuzz.colour", [] { return new FuzzColour; });
}

// Loads fs's file into project; false when it failed (warnings count as loaded).
bool load(Kyed::Project& project, KyTest::OneFileSystem& fs) {
    try {
        Kyed::Project::load(project, "/p/demo.demo", false, fs, {});
    } catch (const Kyed::Project::Warning&) {
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A project with connections, a link, flow nodes, two effects and an animated channel.
void buildSeedProject(Kyed::Project& project) {
    NodeRegistry& registry = NodeRegistry::instance();
    auto top =
        std::unique_ptr<FuzzDraw>(static_cast<FuzzDraw*>(registry.create("fuzz.draw").release()));
    Node* colour = registry.create("fuzz.colour").release();
    top->setColour(colour);
    Node* link = registry.create("link-draw").release();
    top->feedFrom(link);
    Node* target = registry.create("fuzz.draw").release();
    link->setLink(target);
    // Flow nodes with a property of each kind: a switch's index, a toggle's flag, and an
    // auxiliary-output node whose record has versions.
    Node* choice = registry.create("switch").release();
    top->feedFrom(choice);
    Node* toggle = registry.create("toggle").release();
    choice->input(0)->addSink();
    toggle->connect(choice->input(0)->sink(0));
    Node* aux = registry.create("extract.depth").release();
    aux->connect(toggle->input(0)->sink(0));

    auto* first = new Kyed::EffectGroup(&project, "first");
    first->setOutput(top.get());
    first->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(top.release(), 1, 2));
    project.addEffect(first);
    auto* second = new Kyed::EffectGroup(&project, "second");
    second->setOutput(target);
    second->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(target, 3, 4));
    project.addEffect(second);

    auto channel = std::make_unique<Kyed::MainChannel>();
    auto block = std::make_unique<Kyed::MainTimeBlock>(0, 1000, first);
    for (Node* animated : {first->output(), choice, toggle, aux}) {
        for (std::uint32_t i = 0; i < animated->dynamicPropCount(); ++i) {
            std::unique_ptr<TimeBlock> inner = animated->dynamicProp(i)->newBlock(100, 200);
            block->track(animated, i).insert(inner);
        }
    }
    std::unique_ptr<TimeBlock> placed = std::move(block);
    channel->blocks().insert(placed);
    project.channels().push_back(std::move(channel));
}

// Whether a node of the key can be initialised without a GL context: nodes that build GL
// programs in init (the blurs) cannot, so a project holding them does not load here (their
// records are searched by fuzz_node_record).
bool initialisesWithoutContext(const NodeRegistry& registry, const std::string& key) {
    try {
        registry.create(key)->initOnce();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A project holding one node of every registered key that initialises without a GL context, each
// a root of one effect, so that the search starts from the record of every such node class.
void buildEveryKeyProject(Kyed::Project& project) {
    NodeRegistry& registry = NodeRegistry::instance();
    auto* effect = new Kyed::EffectGroup(&project, "every key");
    std::int32_t position = 0;
    for (const std::string& key : registry.keys()) {
        if (!initialisesWithoutContext(registry, key))
            continue;
        effect->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(registry.create(key).release(),
                                                                     position, -position));
        ++position;
    }
    project.addEffect(effect);
}

// Writes the project in both encodings as seed-<name>-<format>; each seed must load again.
void writeSeeds(const std::string& directory, const std::string& name,
                void (*build)(Kyed::Project&)) {
    Kyed::Project project;
    build(project);
    KyTest::OneFileSystem fs;
    for (int format : {0, 1}) {
        Kyed::Project::save(project, "/p/demo.demo", format, "/p", fs);
        std::ofstream(directory + "/seed-" + name + "-" + std::to_string(format), std::ios::binary)
            << fs.written.str();
        KyTest::OneFileSystem again;
        again.bytes = fs.written.str();
        Kyed::Project reloaded;
        if (!load(reloaded, again)) {
            std::fprintf(stderr, "seed %s-%d does not load\n", name.c_str(), format);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static const Ky::ReferenceDriverPose referenceDriver;
    // Nodes that read the files a project names (textures, shaders) read them through the
    // process-wide file system: an empty stack, so that no fuzzed name reaches the host's files.
    Kyen::setGlobalFileSystem(std::make_shared<Kyen::FileSystemStack>());
    NodeRegistry::setRegisterAllHook(&registerFuzzNodes);
    if (const auto directory = FuzzSupport::corpusDirectory(*argc, *argv)) {
        writeSeeds(*directory, "graph", &buildSeedProject);
        writeSeeds(*directory, "every-key", &buildEveryKeyProject);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KyTest::OneFileSystem fs;
    fs.bytes.assign(reinterpret_cast<const char*>(data), size);
    Kyed::Project project;
    if (!load(project, fs))
        return 0;
    for (int format : {0, 1}) {
        try {
            Kyed::Project::save(project, "/p/demo.demo", format, "/p", fs);
        } catch (const std::runtime_error&) {
            continue;
        }
        KyTest::OneFileSystem again;
        again.bytes = fs.written.str();
        Kyed::Project reloaded;
        load(reloaded, again);
    }
    return 0;
}
