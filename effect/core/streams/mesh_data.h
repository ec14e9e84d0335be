#pragma once
// Mesh data with value semantics: copies, assignments and swaps are deep. A mesh holds three
// float attribute arrays, a list of further attribute arrays, named attribute records, an index
// array and a list of 12-byte items. What the arrays and items mean is up to the nodes that fill
// and read them.

#include "effect/core/streams/mesh_source.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kyed::Effect {

// count elements of 1 to 4 floats each. An array whose component count is outside 1..4 holds no
// data.
class MeshSource::AttribArray {
public:
    AttribArray() = default;
    AttribArray(const AttribArray& other);
    AttribArray& operator=(const AttribArray& other);
    AttribArray(AttribArray&& other) noexcept;
    AttribArray& operator=(AttribArray&& other) noexcept;
    ~AttribArray();

    std::uint8_t components() const { return components_; }
    std::uint32_t count() const { return count_; }
    // 4 bytes per component.
    std::size_t elementSize() const { return std::size_t(4) * components_; }
    std::size_t byteSize() const { return elementSize() * count_; }
    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }

    void setComponents(std::uint8_t components);
    // Frees the old data and allocates count elements (uninitialised).
    void resize(std::uint32_t count);
    // Takes over the caller's array of count elements of 1, 2, 3 or 4 floats.
    void adopt1(std::unique_ptr<float[]> data, std::uint32_t count);
    void adopt2(std::unique_ptr<float[]> data, std::uint32_t count);
    void adopt3(std::unique_ptr<float[]> data, std::uint32_t count);
    void adopt4(std::unique_ptr<float[]> data, std::uint32_t count);

    void swap(AttribArray& other) noexcept;

private:
    bool holdsData() const { return components_ >= 1 && components_ <= 4; }
    void adopt(std::unique_ptr<float[]> data, std::uint32_t count, std::uint8_t components);

    std::unique_ptr<float[]> data_;
    std::uint8_t components_ = 3;
    std::uint32_t count_ = 0;
};

// An attribute array with two pointers for the node that fills it (null when made).
struct MeshSource::AttribData {
    AttribArray array;
    void* first = nullptr;
    void* second = nullptr;
};

// A named attribute: an array, two pointers (null when made), an i32 (-1) and a u32 (0).
struct MeshSource::NamedAttrib {
    AttribArray array;
    void* first = nullptr;
    void* second = nullptr;
    std::int32_t location = -1;
    std::uint32_t flags = 0;
};

// count indices of GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT or GL_UNSIGNED_INT. Any other type holds
// no data.
class MeshSource::IndexArray {
public:
    IndexArray();
    IndexArray(const IndexArray& other);
    IndexArray& operator=(const IndexArray& other);
    IndexArray(IndexArray&& other) noexcept;
    IndexArray& operator=(IndexArray&& other) noexcept;
    ~IndexArray();

    std::uint32_t type() const { return type_; }
    std::uint32_t count() const { return count_; }
    // 1, 2 or 4; 0 for another type.
    std::size_t indexSize() const;
    std::size_t byteSize() const { return indexSize() * count_; }
    void* data() { return data_.get(); }
    const void* data() const { return data_.get(); }
    // The address of index i.
    void* at(std::uint32_t i) { return static_cast<std::uint8_t*>(data()) + i * indexSize(); }

    void setType(std::uint32_t type);
    // Frees the old data and allocates count indices (uninitialised).
    void resize(std::uint32_t count);
    // Take over the caller's array of count indices.
    void adoptBytes(std::unique_ptr<std::uint8_t[]> data, std::uint32_t count);
    void adoptShorts(std::unique_ptr<std::uint16_t[]> data, std::uint32_t count);
    void adoptInts(std::unique_ptr<std::uint32_t[]> data, std::uint32_t count);

    void swap(IndexArray& other) noexcept;

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    static Owned allocate(std::uint32_t type, std::uint32_t count);

    Owned data_;
    std::uint32_t type_;
    std::uint32_t count_ = 0;
};

struct MeshSource::Item {
    std::uint32_t values[3];
};
static_assert(sizeof(MeshSource::Item) == 12, "mesh items are 12 bytes");

// A list of items with room for one item in place; more live in an owned array.
class MeshSource::ItemList {
public:
    ItemList() = default;
    ItemList(const ItemList& other);
    ItemList& operator=(const ItemList& other);
    ItemList(ItemList&& other) noexcept;
    ItemList& operator=(ItemList&& other) noexcept;
    ~ItemList();

    std::uint32_t count() const { return count_; }
    Item* data() { return count_ > 1 ? heap_.get() : &inline_; }
    const Item* data() const { return count_ > 1 ? heap_.get() : &inline_; }
    Item& operator[](std::uint32_t i) { return data()[i]; }
    const Item& operator[](std::uint32_t i) const { return data()[i]; }

    // Frees the old array; more than one item gets a new one (uninitialised).
    void resize(std::uint32_t count);
    // Takes over the caller's array of count items; a single item is copied in place and the
    // array freed.
    void adopt(std::unique_ptr<Item[]> items, std::uint32_t count);

    void swap(ItemList& other) noexcept;

private:
    std::uint32_t count_ = 0;
    Item inline_{};
    std::unique_ptr<Item[]> heap_;
};

class MeshSource::MeshData {
public:
    MeshData() = default;
    MeshData(const MeshData& other);
    MeshData& operator=(const MeshData& other);
    MeshData(MeshData&&) noexcept = default;
    MeshData& operator=(MeshData&&) noexcept = default;
    ~MeshData();

    void swap(MeshData& other) noexcept;

    AttribArray arrays[3];
    std::vector<std::shared_ptr<AttribData>> attribs; // entries may be null
    std::map<std::string, std::shared_ptr<NamedAttrib>> namedAttribs;
    IndexArray indices;
    ItemList items;
};

} // namespace Kyed::Effect
