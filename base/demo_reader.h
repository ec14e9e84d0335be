#pragma once
// Reading side of the serial stream of project and model files. Every value is either a line of
// decimal text (text encoding) or a size byte followed by the value's bytes, least significant first
// (binary encoding). Object references are small ids that the record readers map back to objects.
// Failures only set the input stream's fail state; check() turns that into an exception, so record
// readers read a group of values and then call check().

#include <cstddef>
#include <cstdint>
#include <istream>
#include <locale>
#include <string>
#include <type_traits>
#include <unordered_map>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the binary encoding copies little-endian value bytes as they are");

namespace Kyed {

class DemoReader {
public:
    // Reads from stream (not owned; it must outlive the reader). File names read from the stream
    // are resolved against basePath. The stream gets the classic "C" locale and plain decimal
    // formatting flags for the reader's lifetime; the previous ones are restored afterwards.
    DemoReader(std::istream& stream, std::string basePath, int version);
    ~DemoReader();

    DemoReader(const DemoReader&) = delete;
    DemoReader& operator=(const DemoReader&) = delete;

    // The stream format version; record readers consult it.
    int version() const { return version_; }
    void setVersion(int version) { version_ = version; }

    void setTextMode(bool textMode) { textMode_ = textMode; }
    void setObjectIds(bool objectIds) { objectIds_ = objectIds; }

    // Throws std::runtime_error("stream error") when the stream's fail or bad state is set; the end
    // of the stream alone passes.
    void check() const;

    // Where the stream stopped, for a message: "line N" (text) or "offset N" (binary, from the
    // stream's start); empty when the stream cannot tell (it cannot seek). Meant after a failure:
    // the stream's state and position stay as they were.
    std::string place() const;
    // Inside a catch block: throws the exception being handled again; the reader's own
    // std::runtime_error("stream error") with the place where the stream stopped ("stream error at
    // line 12"), when the stream can tell it.
    [[noreturn]] void rethrowWithPlace() const;

    // Reads one scalar: bool, u8, u16, i32, u32, i64, u64 or float.
    template <class T> void read(T& value);

    // Reads one size byte; when it equals n, reads n bytes into destination, otherwise fails the
    // stream and reads nothing more.
    void readRaw(std::size_t n, void* destination);

    // Reads a counted byte string. A failed length leaves destination unchanged; a stream that ends
    // early leaves the bytes that arrived. Memory grows only as bytes actually arrive, so a damaged
    // length cannot make the reader allocate more than the stream holds.
    void readString(std::string& destination);

    // Maps id to object, replacing an earlier mapping. Id 0 always stands for null and is never
    // remapped.
    void registerObject(std::uint32_t id, void* object);
    // The object registered for id; null for 0 and for ids never registered.
    void* findObject(std::uint32_t id) const;
    // Reads an object id and returns its object (null when the read failed). Without object ids a
    // stream would hold raw pointer values, which are never trusted: the stream is failed and
    // std::runtime_error("stream error") is thrown.
    void* readRef();

    // A stored file name made absolute against the base path.
    std::string resolvePath(const std::string& name) const;
    // A file name with the base path removed from its front.
    std::string relativePath(const std::string& name) const;

private:
    template <class T>
    static constexpr bool isScalar =
        std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> ||
        std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t> ||
        std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> ||
        std::is_same_v<T, std::uint64_t> || std::is_same_v<T, float>;

    std::istream& stream_;
    std::unordered_map<std::uint32_t, void*> ids_;
    std::string basePath_;
    int version_;
    bool textMode_ = false;
    bool objectIds_ = false;
    std::locale savedLocale_;
    std::ios_base::fmtflags savedFlags_;
};

template <class T> void DemoReader::read(T& value) {
    static_assert(isScalar<T>, "serial streams hold bool, u8, u16, i32, u32, i64, u64 and float");
    if (textMode_) {
        if constexpr (sizeof(T) == 1) {
            // 8-bit values are written as numbers, never as characters; a number too large for
            // a byte keeps its low 8 bits.
            std::uint16_t wide = 0;
            stream_ >> wide;
            const auto low = static_cast<std::uint8_t>(wide);
            if constexpr (std::is_same_v<T, bool>) {
                value = low != 0;
            } else {
                value = low;
            }
        } else {
            stream_ >> value;
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        // Never copy a file byte into a bool: only 0 and 1 are valid bool representations.
        std::uint8_t byte = 0;
        readRaw(1, &byte);
        value = byte != 0;
    } else {
        readRaw(sizeof(T), &value);
    }
}

} // namespace Kyed
