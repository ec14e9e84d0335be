#pragma once
// What the drawing tests of the post-processing nodes share: a 2D texture source that counts what
// is asked of it, images made from a pixel function, and small helpers to connect, set up and
// start nodes and to compare pixels.

#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/texture_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace PostTest {

using namespace Kyed::Effect;
using KyTest::Rgba8;

// A 2D texture source, optionally with a frame buffer of its own; counts what is asked of it.
class ImageSource : public NodeImpl<Texture2dSource, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "image"; }
    std::shared_ptr<Ky::Texture> texture() override {
        ++textureCalls;
        return image;
    }
    bool hasFrameBuffer() override { return ownFrameBuffer; }
    void renderContent() override { ++contentCalls; }

    std::shared_ptr<Ky::Texture> image;
    bool ownFrameBuffer = false;
    int textureCalls = 0;
    int contentCalls = 0;
};

inline std::shared_ptr<Ky::Texture> image2d(int width, int height,
                                            const std::function<Rgba8(int, int)>& pixel) {
    std::vector<Rgba8> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bytes.push_back(pixel(x, y));
    }
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(bytes.data(), GL_RGBA8, width, height,
                                                           GL_RGBA, GL_UNSIGNED_BYTE,
                                                           KyTest::nearestTextureParams()));
}

inline void connect(Node& node, Node& source) {
    ASSERT_TRUE(source.connect(node.input(0)->sink(0)));
}

inline void setFloat(Node& node, std::uint32_t dynamic, float value) {
    DynamicProperty* property = node.dynamicProp(dynamic);
    if (auto* bounded = dynamic_cast<BoundedFloatPropBase*>(property))
        bounded->setValue(value);
    else
        dynamic_cast<FloatPropBase&>(*property).setValue(value);
}

inline void setStatic(Node& node, std::uint32_t index, std::int32_t value) {
    StaticProperty* property = node.staticProp(index);
    if (auto* flag = dynamic_cast<BoolPropBase*>(property))
        flag->setValue(value != 0);
    else
        dynamic_cast<EnumProp&>(*property).setValue(value);
    node.staticPropChanged(property);
}

// Ready to draw: initialised and active.
inline void start(Node& node) {
    node.initOnce();
    node.setActive(true);
}

inline void expectNear(Rgba8 got, Rgba8 want, int tolerance) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << got << " against " << want;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << got << " against " << want;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << got << " against " << want;
    EXPECT_LE(std::abs(got.a - want.a), tolerance) << got << " against " << want;
}

} // namespace PostTest
