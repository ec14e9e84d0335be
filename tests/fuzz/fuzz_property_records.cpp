// Reads arbitrary bytes as a property record followed by a block record for that property. Input
// layout:
//   byte 0: bit 0 selects the text encoding; the other bits pick the kind of property;
//   the rest: the property's record, then a block record of the property's block kind.
// A property record that reads must keep the property's invariants (bounded values inside their
// ranges, colour components in [0, 1]), write back, and read back to the same record. A block that
// reads and that the property accepts is evaluated at a few times and through the per-frame walk.
// Damaged records must end in std::runtime_error, never in a fault.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/frame_evaluation.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/shader_options_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/properties/vector_property.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Kyed::Effect;

struct Tag {};
template <int N> using U = Kyen::Unique<N, Tag>;

const EnumChoice domain[] = {{0, ""}, {3, ""}, {1, ""}, {-5, ""}, {0, nullptr}};
const char* const basePath = "/project/dir";

enum class Kind {
    Bool,
    Int,
    BoundedInt,
    Float,
    BoundedFloat,
    Enum,
    String,
    Color,
    ColorAlpha,
    Vector2,
    Vector3,
    Vector4,
    BoundedVector2,
    BoundedVector3,
    BoundedVector4,
    Layers,
    MaterialMap,
    ShaderOptions,
    File,
    Count
};

template <class P> std::unique_ptr<P> made() {
    return std::make_unique<P>();
}

// A property of the kind, initialised as a node constructor would.
std::unique_ptr<StaticProperty> newProperty(Kind kind) {
    switch (kind) {
    case Kind::Bool:
        return made<BoolPropImpl<U<1>>>();
    case Kind::Int:
        return made<PropFilter<IntPropImpl<U<2>>, Util::Filter::SignedMod<4>>>();
    case Kind::BoundedInt: {
        auto p = made<PropFilter<BoundedIntPropImpl<U<3>>, Util::Filter::PowerOf2>>();
        p->init("", 1, 8);
        return p;
    }
    case Kind::Float:
        return made<FloatPropImpl<U<4>>>();
    case Kind::BoundedFloat: {
        auto p = made<BoundedFloatPropImpl<U<5>>>();
        p->init("", 0, 1);
        return p;
    }
    case Kind::Enum: {
        auto p = made<EnumPropImpl<U<6>>>();
        p->init("", domain);
        return p;
    }
    case Kind::String:
        return made<StringPropImpl<U<7>>>();
    case Kind::Color:
        return made<ColorPropImpl<U<8>>>();
    case Kind::ColorAlpha:
        return made<DynamicName<ColorAlphaPropBase>>();
    case Kind::Vector2:
        return made<VectorPropImpl<U<9>, 2>>();
    case Kind::Vector3:
        return made<VectorProp<3>>();
    case Kind::Vector4:
        return made<VectorPropImpl<U<10>, 4>>();
    case Kind::BoundedVector2: {
        auto p = made<BoundedVectorProp<2>>();
        p->init("", {0, -1}, {1, 1}, {0, 0});
        return p;
    }
    case Kind::BoundedVector3: {
        auto p = made<BoundedVectorPropImpl<U<11>, 3>>();
        p->init("", -10, 10, 0);
        return p;
    }
    case Kind::BoundedVector4: {
        auto p = made<BoundedVectorPropImpl<U<12>, 4>>();
        p->init("", 0, 1, 1);
        return p;
    }
    case Kind::Layers:
        return made<LayersPropImpl<U<13>>>();
    case Kind::MaterialMap:
        return made<Kym::MaterialMapPropImpl<U<14>>>();
    case Kind::ShaderOptions:
        return made<ShaderOptionsPropImpl<U<15>>>();
    case Kind::File:
        return made<FilePropImpl<U<16>>>();
    case Kind::Count:
        break;
    }
    return nullptr;
}

std::string recordOf(const StaticProperty& property, bool textMode) {
    std::ostringstream out;
    Kyed::DemoWriter writer(out, basePath);
    writer.setTextMode(textMode);
    property.write(writer);
    return out.str();
}

void readWhole(StaticProperty& property, const std::string& record, bool textMode) {
    std::istringstream in(record);
    Kyed::DemoReader reader(in, basePath, 1);
    reader.setTextMode(textMode);
    property.read(reader);
    reader.check();
}

template <class Value> void checkWithin(Value value, Value minimum, Value maximum) {
    if (!(value >= minimum && value <= maximum)) {
        __builtin_trap();
    }
}

volatile float floatSink;
volatile std::int32_t intSink;

// The invariants a property keeps after reading, and the views that node code uses.
void inspect(StaticProperty& property) {
    if (auto* bounded = dynamic_cast<BoundedIntPropBase*>(&property)) {
        checkWithin(bounded->value(), bounded->minimum(), bounded->maximum());
        intSink =
            static_cast<PropFilter<BoundedIntPropImpl<U<3>>, Util::Filter::PowerOf2>*>(bounded)
                ->value();
    } else if (auto* integer = dynamic_cast<IntPropBase*>(&property)) {
        const std::int32_t filtered =
            static_cast<PropFilter<IntPropImpl<U<2>>, Util::Filter::SignedMod<4>>*>(integer)
                ->value();
        checkWithin(filtered, 0, 3);
    } else if (auto* boundedFloat = dynamic_cast<BoundedFloatPropBase*>(&property)) {
        checkWithin(boundedFloat->value(), boundedFloat->minimum(), boundedFloat->maximum());
    } else if (auto* colour = dynamic_cast<AbstractColorProp*>(&property)) {
        for (std::uint32_t i = 0; i < colour->componentCount(); ++i) {
            checkWithin(colour->component(i), 0.0f, 1.0f);
        }
        floatSink = colour->outputRgba().g + colour->linearRgba().b + colour->hsva().h;
        colour->save();
        colour->setColorModel(colour->colorModel() == 1 ? 0 : 1);
        for (std::uint32_t i = 0; i < colour->componentCount(); ++i) {
            checkWithin(colour->component(i), 0.0f, 1.0f);
        }
        colour->restore();
    } else if (auto* vector = dynamic_cast<VectorPropInterface*>(&property)) {
        for (std::uint32_t i = 0; i < vector->componentCount(); ++i) {
            if (vector->minimum(i) != 0 || vector->maximum(i) != 0) {
                checkWithin(vector->component(i), vector->minimum(i), vector->maximum(i));
            }
        }
    } else if (auto* map = dynamic_cast<Kym::MaterialMapPropBase*>(&property)) {
        for (const auto& entry : map->entries()) {
            for (std::int32_t count : {1, 3, 4, std::numeric_limits<std::int32_t>::max()}) {
                checkWithin(map->lookup(entry.first, count), 0, count - 1);
            }
        }
    }
}

// Reads a block of the property's kind from the rest of the stream; evaluates it when it reads
// and the property accepts it.
void evaluateBlock(DynamicProperty& property, Kyed::DemoReader& reader) {
    std::unique_ptr<TimeBlock> block = property.newBlock(0, 1);
    try {
        block->read(reader);
        reader.check();
    } catch (const std::runtime_error&) {
        return;
    }
    if (!property.acceptsBlock(block.get())) {
        return;
    }
    const std::uint64_t start = block->start();
    const std::uint64_t length = block->length();
    for (std::uint64_t t : {start, start + length / 2, start + length - 1, std::uint64_t{0},
                            start + length, std::numeric_limits<std::uint64_t>::max()}) {
        property.save();
        property.evaluate(*block, t);
        property.unchangedSinceSave();
    }
    TimeBlock* const blocks[] = {block.get()};
    for (std::uint64_t t : {std::uint64_t{0}, start + length / 3, start + length}) {
        evaluateForFrame(property, blocks, t);
    }
    inspect(property);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // There is no context: pose as the reference driver without sRGB textures, so that the colour
    // views take their conversion path.
    static Ky::ReferenceDriverPose pose;
    pose.features().extensions[Ky::GlExtension::ExtTextureSrgb] = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool textMode = (data[0] & 1) != 0;
    const auto kind = static_cast<Kind>((data[0] >> 1) % static_cast<unsigned>(Kind::Count));
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::unique_ptr<StaticProperty> property = newProperty(kind);
    std::istringstream in(input);
    Kyed::DemoReader reader(in, basePath, 1);
    reader.setTextMode(textMode);
    try {
        property->read(reader);
        reader.check();
    } catch (const std::runtime_error&) {
        return 0;
    }
    inspect(*property);

    // What was read writes back, and reads back to the same record.
    const std::string written = recordOf(*property, textMode);
    std::unique_ptr<StaticProperty> copy = newProperty(kind);
    try {
        readWhole(*copy, written, textMode);
    } catch (const std::runtime_error&) {
        __builtin_trap(); // a record the property wrote must read back
    }
    if (recordOf(*copy, textMode) != written) {
        __builtin_trap();
    }

    if (auto* dynamic = dynamic_cast<DynamicProperty*>(property.get())) {
        evaluateBlock(*dynamic, reader);
    }
    return 0;
}
