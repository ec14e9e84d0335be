// The records of the load and store nodes: what each key saves it loads again in both encodings
// (store records carry version 4, load records version 1), the older store layouts with the flag
// that stands for freeze 1, and both keys of a pair making the same class.

#include "load_store_test_support.h"

#include "tests/effect/core/node_test_support.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace load_store_records_test {

using namespace Kyed::Effect;
using NodeTest::nodeRecord;
using NodeTest::readNodeRecord;

namespace {

// Checks the load and store texture nodes by passing records through strings. Nodes come from one
// shared registry, are moved off their defaults, written out, and read into a second node made
// from the same key. The round trip compares whole records, while the older layouts are assembled
// field by field and compared one property at a time. A run over both encodings keeps the text and
// binary paths in step.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

using Store = StoreTextureSlots;

// Fills the registry on the first call and hands out the same object afterwards; the size check
// keeps later calls from registering the keys again.
NodeRegistry& family() {
    static NodeRegistry registry;
    if (registry.size() == 0)
        registerLoadStoreTextureNodes(registry);
    return registry;
}

// Tells the two kinds apart by label alone, so the helpers below rely on load nodes having a label
// other than "store".
bool isStore(const Node& node) {
    return std::string(node.label()) == "store";
}

// Every property set away from its default.
void perturb(Node& node) {
    if (isStore(node)) {
        dynamic_cast<BoolPropBase&>(*node.staticProp(Store::persistent)).setValue(true);
        dynamic_cast<StringProp&>(*node.staticProp(Store::textureName)).setValue("captured");
        // 3 differs from both values the old flag can give, 0 and 1, so a freeze read as a number
        // can't be mistaken for one read from the flag.
        dynamic_cast<IntPropBase&>(*node.dynamicProp(Store::freeze)).setValue(3);
    } else {
        dynamic_cast<StringProp&>(*node.staticProp(LoadTextureSlots::textureName))
            .setValue("captured");
    }
}

TEST(LoadStoreRecords, EveryKeyLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const std::string& key : family().keys()) {
            SCOPED_TRACE(key + " " + encodingName(encoding));
            const auto saved = family().create(key);
            EXPECT_EQ(saved->formatVersion(), isStore(*saved) ? 4 : 1);
            perturb(*saved);
            saved->setName("mover");
            const std::string record = nodeRecord(*saved, encoding);
            const auto loaded = family().create(key);
            readNodeRecord(*loaded, record, encoding, 1);
            EXPECT_STREQ(loaded->name(), "mover");
            // Saving the loaded node again and comparing the whole record covers the name, the
            // version and the properties at once, without listing them.
            EXPECT_EQ(nodeRecord(*loaded, encoding), record);
        }
    }
}

TEST(LoadStoreRecords, BothKeysOfAPairMakeTheSameClass) {
    const char* pairs[][2] = {
        {"tex.load", "load-texture"},       {"tex.store", "store-texture"},
        {"tex.load.1d", "load-texture-1d"}, {"tex.store.2d", "store-texture-2d"},
        {"tex.load.3d", "load-texture-3d"}, {"tex.store.Cube", "store-texture-Cube"}};
    for (const auto& pair : pairs) {
        const auto current = family().create(pair[0]);
        const auto older = family().create(pair[1]);
        const Node& currentNode = *current;
        // References make typeid report the class of the object itself; applied to the pointers,
        // it would compare pointer types and prove nothing.
        const Node& olderNode = *older;
        EXPECT_EQ(typeid(currentNode), typeid(olderNode)) << pair[0];
        // Whichever key made the node, it reports the hyphenated one: a node from "tex.load"
        // answers "load-texture".
        EXPECT_STREQ(current->typeKey(), pair[1]);
    }
    // The scene keys exist only in the dotted spelling, which the layouts below use.
    EXPECT_FALSE(family().contains("load-scenefbo"));
    EXPECT_FALSE(family().contains("store-scenefbo"));
}

// A field of an older record: a property of the store node, or the flag for freeze 1.
enum Field : int { Persistent, Name, Freeze, Flag };

// The fields stand in the order they are written, straight after the name and the version; an
// empty list is a record that ends there.
struct Layout {
    const char* key;
    std::uint16_t version;
    std::vector<Field> fields;
};

// The last row gives a load record version 2, above the 1 that load nodes save, and still expects
// the name to be read.
const Layout layouts[] = {
    {"tex.store.2d", 0, {}},
    {"tex.store", 1, {Flag}},
    {"tex.store.Cube", 2, {Flag, Persistent}},
    {"store.scenefbo", 3, {Flag, Persistent, Name}},
    {"tex.store.1d", 4, {Persistent, Name, Freeze}},
    {"tex.load.2d", 0, {}},
    {"load.scenefbo", 1, {Name}},
    {"tex.load", 2, {Name}},
};

// The property behind a field (the load node's name is its only property).
StaticProperty* propertyOf(Node& node, Field field) {
    // A load node ignores the field asked for and returns its name, so callers must skip the other
    // fields themselves.
    if (!isStore(node))
        return node.staticProp(0);
    return field == Freeze
               ? static_cast<StaticProperty*>(node.dynamicProp(Store::freeze))
               : node.staticProp(field == Persistent ? Store::persistent : Store::textureName);
}

std::string text(StaticProperty& property) {
    std::ostringstream out;
    {
        // The inner block ends the writer's life before the stream's text is taken.
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(true);
        property.write(writer);
    }
    return out.str();
}

bool holds(const std::vector<Field>& fields, Field field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// For example, "tex.store" version 1 with the flag on must load freeze as 1, and keep the
// persistent switch and the name as a new node has them.
TEST(LoadStoreRecords, OlderLayoutsLoadTheirFieldsAndTheFlagStandsForFreeze) {
    for (Encoding encoding : encodings) {
        for (const Layout& layout : layouts) {
            for (bool flag : {false, true}) {
                SCOPED_TRACE(std::string(layout.key) + " version " +
                             std::to_string(layout.version) + " " + encodingName(encoding) +
                             " flag " + std::to_string(flag));
                const auto source = family().create(layout.key);
                perturb(*source);
                const std::string record = recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
                    // Written by hand because a node saves only its current layout: first an empty
                    // name, then the version, then the listed fields.
                    writer.writeString("");
                    writer.write(layout.version);
                    for (Field field : layout.fields) {
                        DynamicName<BoolPropBase> legacy;
                        legacy.setValue(flag);
                        if (field == Flag)
                            legacy.write(writer);
                        else
                            propertyOf(*source, field)->write(writer);
                    }
                    // A marker behind the record: a loader that reads a field too many or too few
                    // leaves the reader elsewhere, and 9 doesn't come back.
                    writer.write(std::int32_t(9));
                });
                const auto loaded = family().create(layout.key);
                withReader(record, encoding, [&](Kyed::DemoReader& reader) {
                    loaded->readHeader(reader);
                    std::int32_t next = 0;
                    reader.read(next);
                    EXPECT_EQ(next, 9); // the record took no more than its own
                });
                // An untouched node supplies the expected value of each field the layout lacks.
                const auto fresh = family().create(layout.key);
                for (Field field : {Persistent, Name, Freeze}) {
                    if (!isStore(*loaded) && field != Name)
                        continue;
                    // Here the expected value comes from the flag, not from the source node, whose
                    // freeze is 3 and was never written.
                    if (field == Freeze && holds(layout.fields, Flag)) {
                        EXPECT_EQ(dynamic_cast<IntPropBase&>(*propertyOf(*loaded, Freeze)).value(),
                                  flag ? 1 : 0);
                        continue;
                    }
                    // Fields in the record must match the perturbed source, absent ones the
                    // defaults; comparing their text form serves properties of different types
                    // alike.
                    Node& expected = holds(layout.fields, field) ? *source : *fresh;
                    EXPECT_EQ(text(*propertyOf(*loaded, field)), text(*propertyOf(expected, field)))
                        << "field " << field;
                }
            }
        }
    }
}

TEST(LoadStoreRecords, ACutRecordFailsWithAStreamError) {
    for (const char* key : {"tex.store.3d", "tex.load.3d"}) {
        SCOPED_TRACE(key);
        const auto saved = family().create(key);
        perturb(*saved);
        const std::string record = nodeRecord(*saved, Encoding::Binary);
        const auto loaded = family().create(key);
        // With its last two bytes gone, the binary record runs out before loading is done, which
        // must surface as an exception instead of a half-loaded node passing as complete.
        EXPECT_THROW(
            readNodeRecord(*loaded, record.substr(0, record.size() - 2), Encoding::Binary, 1),
            std::runtime_error);
    }
}

} // namespace

} // namespace load_store_records_test
