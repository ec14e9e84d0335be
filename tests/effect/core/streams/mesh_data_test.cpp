/*
 * Checks the storage classes behind a mesh: how they size their buffers, take over buffers built
 * elsewhere and copy themselves. The tests start with the single arrays and lists and end with the
 * mesh that holds them all. Ownership is checked through addresses: an adopted buffer keeps its
 * address, while a copy has to show a different one. No GL calls are made here; the GL names serve
 * only as type constants.
 */
#include "effect/core/streams/mesh_data.h"
#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

namespace mesh_data_test {

using namespace Kyed::Effect;
using AttribArray = MeshSource::AttribArray;
using IndexArray = MeshSource::IndexArray;
using ItemList = MeshSource::ItemList;
using MeshData = MeshSource::MeshData;

namespace {

// A new array has three components and no data. Five elements then take 5 x 3 x 4 = 60 bytes, and
// two elements of four components take 2 x 4 x 4 = 32. The sizes are read only after a resize that
// follows the change of components.
TEST(AttribArray, SizesFollowTheComponents) {
    AttribArray array;
    EXPECT_EQ(array.components(), 3);
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    array.resize(5);
    EXPECT_EQ(array.elementSize(), 12u);
    EXPECT_EQ(array.byteSize(), 60u);
    ASSERT_NE(array.data(), nullptr);
    array.setComponents(4);
    array.resize(2);
    EXPECT_EQ(array.byteSize(), 32u);
    array.setComponents(7); // outside 1..4: no data
    array.resize(3);
    EXPECT_EQ(array.data(), nullptr);
}

TEST(AttribArray, AdoptsAndCopiesDeeply) {
    auto floats = std::make_unique<float[]>(4);
    for (int i = 0; i < 4; ++i)
        floats[i] = float(i + 1);
    // The address is kept before the move, because the unique_ptr is null afterwards.
    const float* raw = floats.get();
    AttribArray array;
    // The count is in elements, not floats: 2 elements of 2 components use up the 4 floats, 16
    // bytes.
    array.adopt2(std::move(floats), 2);
    EXPECT_EQ(array.data(), raw);
    EXPECT_EQ(array.components(), 2);
    EXPECT_EQ(array.byteSize(), 16u);

    AttribArray copy(array);
    EXPECT_NE(copy.data(), array.data());
    // Writing to the copy must leave the original's first value at 1, which a shared buffer would
    // not.
    copy.data()[0] = 100;
    EXPECT_EQ(array.data()[0], 1.0f);
    EXPECT_EQ(copy.data()[3], 4.0f);

    AttribArray assigned;
    assigned = array;
    EXPECT_EQ(assigned.components(), 2);
    EXPECT_EQ(assigned.data()[1], 2.0f);
}

TEST(IndexArray, TypesAndSizes) {
    struct Case {
        std::uint32_t type;
        std::size_t size;
    };
    // GL_FLOAT stands for a type that cannot index: its size is 0, so a resize to 6 yields 0 bytes
    // and a null data pointer.
    for (const Case& c : {Case{GL_UNSIGNED_BYTE, 1}, Case{GL_UNSIGNED_SHORT, 2},
                          Case{GL_UNSIGNED_INT, 4}, Case{GL_FLOAT, 0}}) {
        IndexArray indices;
        EXPECT_EQ(indices.type(), std::uint32_t(GL_UNSIGNED_BYTE));
        indices.setType(c.type);
        indices.resize(6);
        EXPECT_EQ(indices.indexSize(), c.size);
        EXPECT_EQ(indices.byteSize(), 6 * c.size);
        EXPECT_EQ(indices.data() != nullptr, c.size != 0);
        if (c.size != 0) {
            // at() steps in whole indices, so at(3) lies 3 bytes in for bytes, 6 for shorts and 12
            // for ints. The casts make the subtraction count bytes.
            EXPECT_EQ(static_cast<std::uint8_t*>(indices.at(3)) -
                          static_cast<std::uint8_t*>(indices.data()),
                      std::ptrdiff_t(3 * c.size));
        }
    }
}

TEST(IndexArray, AdoptsAndCopiesDeeply) {
    auto shorts = std::make_unique<std::uint16_t[]>(3);
    shorts[0] = 7;
    shorts[1] = 8;
    shorts[2] = 65535;
    IndexArray indices;
    indices.adoptShorts(std::move(shorts), 3);
    EXPECT_EQ(indices.type(), std::uint32_t(GL_UNSIGNED_SHORT));
    IndexArray copy(indices);
    ASSERT_NE(copy.data(), indices.data());
    EXPECT_EQ(static_cast<std::uint16_t*>(copy.data())[2], 65535);
    static_cast<std::uint16_t*>(copy.data())[0] = 1;
    EXPECT_EQ(static_cast<std::uint16_t*>(indices.data())[0], 7);

    // Adopting again replaces the type along with the buffer: 3 shorts give way to 1 int of 4
    // bytes, then to 2 single bytes.
    auto ints = std::make_unique<std::uint32_t[]>(1);
    ints[0] = 0xDEADBEEF;
    indices.adoptInts(std::move(ints), 1);
    EXPECT_EQ(indices.byteSize(), 4u);
    auto bytes = std::make_unique<std::uint8_t[]>(2);
    indices.adoptBytes(std::move(bytes), 2);
    EXPECT_EQ(indices.byteSize(), 2u);
}

// Covers both sizes of list: a single item, and several items in an adopted buffer. The copies are
// checked by value for one item and by address as well for three.
TEST(ItemList, OneItemLivesInPlace) {
    ItemList items;
    items.resize(1);
    items[0] = {{1, 2, 3}};
    ItemList copy(items);
    EXPECT_EQ(copy.count(), 1u);
    EXPECT_EQ(copy[0].values[2], 3u);

    auto many = std::make_unique<MeshSource::Item[]>(3);
    many[2] = {{7, 8, 9}};
    const MeshSource::Item* raw = many.get();
    items.adopt(std::move(many), 3);
    EXPECT_EQ(items.data(), raw);
    ItemList copied(items);
    EXPECT_NE(copied.data(), raw);
    EXPECT_EQ(copied[2].values[0], 7u);

    // Going back from three items to one checks only the count and the values. Unlike above, the
    // address is not compared, so callers should not count on data() being the adopted pointer
    // here.
    auto single = std::make_unique<MeshSource::Item[]>(1);
    single[0] = {{4, 5, 6}};
    items.adopt(std::move(single), 1);
    EXPECT_EQ(items.count(), 1u);
    EXPECT_EQ(items[0].values[1], 5u);
}

TEST(MeshData, CopiesAreDeepAndKeepNullEntries) {
    MeshData mesh;
    mesh.arrays[1].resize(2);
    mesh.arrays[1].data()[0] = 5;
    mesh.attribs.push_back(std::make_shared<MeshSource::AttribData>());
    // The null entry must survive the copy, since dropping it would shift the index of later
    // entries.
    mesh.attribs.push_back(nullptr);
    mesh.attribs[0]->array.resize(1);
    auto named = std::make_shared<MeshSource::NamedAttrib>();
    EXPECT_EQ(named->location, -1);
    EXPECT_EQ(named->flags, 0u);
    named->location = 3;
    mesh.namedAttribs["tangent"] = named;
    mesh.indices.resize(4);
    mesh.items.resize(2);
    mesh.items[1] = {{1, 1, 1}};

    MeshData copy(mesh);
    ASSERT_EQ(copy.attribs.size(), 2u);
    EXPECT_NE(copy.attribs[0], mesh.attribs[0]);
    EXPECT_EQ(copy.attribs[1], nullptr);
    // Comparing shared pointers compares addresses, so this shows that the entry itself was cloned
    // and not just the map around it.
    EXPECT_NE(copy.namedAttribs.at("tangent"), named);
    EXPECT_EQ(copy.namedAttribs.at("tangent")->location, 3);
    EXPECT_NE(copy.arrays[1].data(), mesh.arrays[1].data());
    EXPECT_EQ(copy.arrays[1].data()[0], 5.0f);
    EXPECT_NE(copy.indices.data(), mesh.indices.data());
    EXPECT_EQ(copy.items[1].values[0], 1u);

    MeshData other;
    // The swap hands the lists to the empty mesh and leaves copy with none, so the assignment
    // below has to refill it from nothing.
    other.swap(copy);
    EXPECT_EQ(copy.attribs.size(), 0u);
    EXPECT_EQ(other.attribs.size(), 2u);
    copy = other;
    EXPECT_EQ(copy.namedAttribs.size(), 1u);
}

} // namespace

} // namespace mesh_data_test
