#pragma once
// Writing side of the serial stream of project and model files: the counterpart of DemoReader. The
// writer reports nothing itself; errors show in the output stream's state.

#include <cstddef>
#include <cstdint>
#include <ios>
#include <locale>
#include <ostream>
#include <string>
#include <type_traits>
#include <unordered_map>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the binary encoding copies little-endian value bytes as they are");

namespace Kyed {

class DemoWriter {
public:
    // Writes to stream (not owned; it must outlive the writer). File names are made relative to
    // basePath. The stream gets the classic "C" locale and plain decimal formatting for the writer's
    // lifetime; the previous locale, flags and precision are restored afterwards.
    DemoWriter(std::ostream& stream, std::string basePath);
    ~DemoWriter();

    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    // The stream format version this writer produces.
    std::uint32_t version() const { return 1; }

    void setTextMode(bool textMode) { textMode_ = textMode; }
    void setObjectIds(bool objectIds) { objectIds_ = objectIds; }

    // Writes one scalar: bool, u8, u16, i32, u32, i64, u64 or float.
    template <class T> void write(const T& value);

    // Writes one byte holding n, then the n bytes at source.
    void writeRaw(std::size_t n, const void* source);
    void writeU32(std::uint32_t value) { write(value); }

    // Writes a counted byte string. Strings longer than a u32 can count, and a null text, fail the
    // stream instead.
    void writeString(const std::string& text);
    void writeString(const char* text);

    // The object's id: a new object receives the next id (1, 2, 3, ... in order of first use);
    // null is always 0.
    std::uint32_t objectId(const void* object);
    bool hasObjectId(const void* object) const;
    // With object ids: the object's id as a u32. Without: the 8 bytes of the pointer value.
    void writeRef(const void* object);

    // A file name with the base path removed from its front.
    std::string relativePath(const std::string& name) const;
    // A file name made absolute against the base path.
    std::string resolvePath(const std::string& name) const;

private:
    template <class T>
    static constexpr bool isScalar =
        std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> ||
        std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t> ||
        std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> ||
        std::is_same_v<T, std::uint64_t> || std::is_same_v<T, float>;

    void writeBytes(const char* bytes, std::size_t length);

    std::ostream& stream_;
    std::unordered_map<const void*, std::uint32_t> ids_;
    std::uint32_t nextId_ = 1;
    std::string basePath_;
    bool textMode_ = false;
    bool objectIds_ = false;
    std::locale savedLocale_;
    std::ios_base::fmtflags savedFlags_;
    std::streamsize savedPrecision_;
};

template <class T> void DemoWriter::write(const T& value) {
    static_assert(isScalar<T>, "serial streams hold bool, u8, u16, i32, u32, i64, u64 and float");
    if (textMode_) {
        if constexpr (std::is_same_v<T, bool>) {
            stream_ << (value ? 1u : 0u);
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            stream_ << static_cast<unsigned>(value); // a number, never a character
        } else if constexpr (std::is_same_v<T, float>) {
            // Nine significant digits bring every float back bit for bit.
            stream_.precision(9);
            stream_ << static_cast<double>(value);
        } else {
            stream_ << value;
        }
        stream_.put('\n');
    } else if constexpr (std::is_same_v<T, bool>) {
        const std::uint8_t byte = value ? 1 : 0;
        writeRaw(1, &byte);
    } else {
        writeRaw(sizeof(T), &value);
    }
}

} // namespace Kyed
