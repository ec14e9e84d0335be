/*
 * Implements the storage of a mesh: float attributes, typed indices and draw items, gathered in
 * MeshData. Each container owns its buffer, copies it deeply and empties the source of a move.
 * Copy assignment builds a full copy first and swaps it in, so a failed allocation leaves the
 * target as it was. Resizing discards the old contents, and the adopt methods take over a caller's
 * array without copying its elements, except for a single draw item, which is stored inline.
 */
#include "effect/core/streams/mesh_data.h"

#include "gfx/binding/gl_api.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Kyed::Effect {

using AttribArray = MeshSource::AttribArray;
using IndexArray = MeshSource::IndexArray;
using ItemList = MeshSource::ItemList;
using MeshData = MeshSource::MeshData;

// ---- AttribArray ----

AttribArray::AttribArray(const AttribArray& other)
    : components_(other.components_), count_(other.count_) {
    // A source with a count but no data gives a copy with the same count and no data.
    if (other.data_) {
        // Widened before multiplying: 4 components times 1073741824 elements would wrap to 0 in 32
        // bits.
        const std::size_t floats = std::size_t(components_) * count_;
        data_ = std::make_unique<float[]>(floats);
        std::copy(other.data_.get(), other.data_.get() + floats, data_.get());
    }
}

AttribArray& AttribArray::operator=(const AttribArray& other) {
    if (this != &other) {
        AttribArray copy(other);
        swap(copy);
    }
    return *this;
}

AttribArray::AttribArray(AttribArray&& other) noexcept
    : data_(std::move(other.data_)), components_(other.components_), count_(other.count_) {
    // The move has already nulled the source's pointer; its count must follow so that it reads as
    // empty. The component count stays.
    other.count_ = 0;
}

AttribArray& AttribArray::operator=(AttribArray&& other) noexcept {
    // Going through a local keeps a self-move harmless: the contents pass into moved and the swap
    // brings them back.
    AttribArray moved(std::move(other));
    swap(moved);
    return *this;
}

AttribArray::~AttribArray() = default;

// The stored floats are laid out for the old component count, so they are dropped with it.
void AttribArray::setComponents(std::uint8_t components) {
    components_ = components;
    data_.reset();
    count_ = 0;
}

void AttribArray::resize(std::uint32_t count) {
    data_.reset();
    count_ = count;
    // Plain new float[] leaves the values uninitialised, so the caller has to write them before
    // reading. When holdsData() is false the count is still recorded, with no storage behind it.
    if (holdsData() && count > 0)
        data_.reset(new float[std::size_t(components_) * count]);
}

// The array must hold count * components floats, as copying reads that many; 10 elements of 3
// components need 30.
void AttribArray::adopt(std::unique_ptr<float[]> data, std::uint32_t count,
                        std::uint8_t components) {
    data_ = std::move(data);
    count_ = count;
    components_ = components;
}

void AttribArray::adopt1(std::unique_ptr<float[]> data, std::uint32_t count) {
    adopt(std::move(data), count, 1);
}

void AttribArray::adopt2(std::unique_ptr<float[]> data, std::uint32_t count) {
    adopt(std::move(data), count, 2);
}

void AttribArray::adopt3(std::unique_ptr<float[]> data, std::uint32_t count) {
    adopt(std::move(data), count, 3);
}

void AttribArray::adopt4(std::unique_ptr<float[]> data, std::uint32_t count) {
    adopt(std::move(data), count, 4);
}

void AttribArray::swap(AttribArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(components_, other.components_);
    std::swap(count_, other.count_);
}

// ---- IndexArray ----

namespace {

// delete[] needs the real element type, which the void pointer has lost; the template argument
// brings it back.
template <class T> void deleteArray(void* data) {
    delete[] static_cast<T*>(data);
}

void deleteNothing(void*) {}

} // namespace

IndexArray::IndexArray() : data_(nullptr, &deleteNothing), type_(GL_UNSIGNED_BYTE) {}

// The returned pointer carries the deleter that matches its element type. A zero count or an
// unlisted type gives null.
IndexArray::Owned IndexArray::allocate(std::uint32_t type, std::uint32_t count) {
    if (count == 0)
        return Owned(nullptr, &deleteNothing);
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return Owned(new std::uint8_t[count], &deleteArray<std::uint8_t>);
    case GL_UNSIGNED_SHORT:
        return Owned(new std::uint16_t[count], &deleteArray<std::uint16_t>);
    case GL_UNSIGNED_INT:
        return Owned(new std::uint32_t[count], &deleteArray<std::uint32_t>);
    default:
        return Owned(nullptr, &deleteNothing);
    }
}

IndexArray::IndexArray(const IndexArray& other)
    : data_(allocate(other.type_, other.data_ ? other.count_ : 0)), type_(other.type_),
      count_(other.count_) {
    if (other.data_)
        std::memcpy(data_.get(), other.data_.get(), other.byteSize());
}

IndexArray& IndexArray::operator=(const IndexArray& other) {
    if (this != &other) {
        IndexArray copy(other);
        swap(copy);
    }
    return *this;
}

IndexArray::IndexArray(IndexArray&& other) noexcept
    : data_(std::move(other.data_)), type_(other.type_), count_(other.count_) {
    // Puts the source back to a null pointer with the do-nothing deleter, as after default
    // construction, though its type stays.
    other.data_ = Owned(nullptr, &deleteNothing);
    other.count_ = 0;
}

IndexArray& IndexArray::operator=(IndexArray&& other) noexcept {
    IndexArray moved(std::move(other));
    swap(moved);
    return *this;
}

IndexArray::~IndexArray() = default;

std::size_t IndexArray::indexSize() const {
    switch (type_) {
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_UNSIGNED_INT:
        return 4;
    default:
        return 0;
    }
}

void IndexArray::setType(std::uint32_t type) {
    type_ = type;
    data_ = Owned(nullptr, &deleteNothing);
    count_ = 0;
}

// The old buffer is freed before the new one is allocated, so the two never take memory together.
// The new indices are uninitialised.
void IndexArray::resize(std::uint32_t count) {
    data_ = Owned(nullptr, &deleteNothing);
    data_ = allocate(type_, count);
    count_ = count;
}

// Element type, deleter and GL type have to change together here and in the next two methods:
// indexSize goes by type_, the release of the memory by the deleter.
void IndexArray::adoptBytes(std::unique_ptr<std::uint8_t[]> data, std::uint32_t count) {
    data_ = Owned(data.release(), &deleteArray<std::uint8_t>);
    type_ = GL_UNSIGNED_BYTE;
    count_ = count;
}

void IndexArray::adoptShorts(std::unique_ptr<std::uint16_t[]> data, std::uint32_t count) {
    data_ = Owned(data.release(), &deleteArray<std::uint16_t>);
    type_ = GL_UNSIGNED_SHORT;
    count_ = count;
}

void IndexArray::adoptInts(std::unique_ptr<std::uint32_t[]> data, std::uint32_t count) {
    data_ = Owned(data.release(), &deleteArray<std::uint32_t>);
    type_ = GL_UNSIGNED_INT;
    count_ = count;
}

// Swapping data_ exchanges the deleters along with the pointers.
void IndexArray::swap(IndexArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(type_, other.type_);
    std::swap(count_, other.count_);
}

// ---- ItemList ----

ItemList::ItemList(const ItemList& other) : count_(other.count_), inline_(other.inline_) {
    // heap_ is set for two or more items; a single item lives in inline_, which the initialiser
    // has already copied.
    if (other.heap_) {
        heap_ = std::make_unique<Item[]>(count_);
        std::copy(other.heap_.get(), other.heap_.get() + count_, heap_.get());
    }
}

ItemList& ItemList::operator=(const ItemList& other) {
    if (this != &other) {
        ItemList copy(other);
        swap(copy);
    }
    return *this;
}

ItemList::ItemList(ItemList&& other) noexcept
    : count_(other.count_), inline_(other.inline_), heap_(std::move(other.heap_)) {
    other.count_ = 0;
}

ItemList& ItemList::operator=(ItemList&& other) noexcept {
    ItemList moved(std::move(other));
    swap(moved);
    return *this;
}

ItemList::~ItemList() = default;

void ItemList::resize(std::uint32_t count) {
    heap_.reset();
    count_ = count;
    // With a count of 1 no allocation is made, and inline_ keeps whatever value it held until it
    // is written.
    if (count > 1)
        heap_.reset(new Item[count]);
}

// For one item the value is copied into inline_ and the passed array is freed when the parameter
// ends; items must not be null then.
void ItemList::adopt(std::unique_ptr<Item[]> items, std::uint32_t count) {
    heap_.reset();
    count_ = count;
    if (count == 1) {
        inline_ = items[0];
    } else if (count > 1) {
        heap_ = std::move(items);
    }
}

void ItemList::swap(ItemList& other) noexcept {
    std::swap(count_, other.count_);
    std::swap(inline_, other.inline_);
    std::swap(heap_, other.heap_);
}

// ---- MeshData ----

MeshData::MeshData(const MeshData& other)
    : namedAttribs(), indices(other.indices), items(other.items) {
    // The attributes are held by shared pointer, so they are cloned below; copying the pointers
    // would let a change to one mesh show in the other.
    for (int i = 0; i < 3; ++i)
        arrays[i] = other.arrays[i];
    attribs.reserve(other.attribs.size());
    // Null entries are kept as null so that the later attributes hold their positions.
    for (const auto& attrib : other.attribs)
        attribs.push_back(attrib ? std::make_shared<AttribData>(*attrib) : nullptr);
    for (const auto& [name, attrib] : other.namedAttribs)
        namedAttribs.emplace(name, attrib ? std::make_shared<NamedAttrib>(*attrib) : nullptr);
}

MeshData& MeshData::operator=(const MeshData& other) {
    if (this != &other) {
        MeshData copy(other);
        swap(copy);
    }
    return *this;
}

MeshData::~MeshData() = default;

// Exchanges buffers and pointers without copying attribute data, which makes it the cheap last
// step of the copy assignment.
void MeshData::swap(MeshData& other) noexcept {
    for (int i = 0; i < 3; ++i)
        arrays[i].swap(other.arrays[i]);
    attribs.swap(other.attribs);
    namedAttribs.swap(other.namedAttribs);
    indices.swap(other.indices);
    items.swap(other.items);
}

} // namespace Kyed::Effect
