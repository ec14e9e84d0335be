#pragma once
// A hash-map key that borrows a text for lookups and owns a copy once it is stored.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

class NameKey {
public:
    // A borrowing key: the text is not copied and must outlive the key (or its own call).
    explicit NameKey(const char* text) : borrowed_(text) {}

    NameKey(const NameKey& other) : owned_(other.owned_), borrowed_(other.borrowed_) {}
    NameKey& operator=(const NameKey& other) {
        owned_ = other.owned_;
        borrowed_ = other.borrowed_;
        return *this;
    }
    NameKey(NameKey&& other) noexcept
        : owned_(std::move(other.owned_)), borrowed_(other.borrowed_) {}
    NameKey& operator=(NameKey&& other) noexcept {
        owned_ = std::move(other.owned_);
        borrowed_ = other.borrowed_;
        return *this;
    }

    // Copies a borrowed text into the key; an owning key stays as it is.
    void own() {
        if (borrowed_) {
            owned_ = borrowed_;
            borrowed_ = nullptr;
        }
    }

    bool owns() const { return borrowed_ == nullptr; }
    const char* text() const { return borrowed_ ? borrowed_ : owned_.c_str(); }

    bool operator==(const NameKey& other) const { return std::strcmp(text(), other.text()) == 0; }
    bool operator!=(const NameKey& other) const { return !(*this == other); }
    bool operator<(const NameKey& other) const { return std::strcmp(text(), other.text()) < 0; }

    std::uint64_t hash() const;

private:
    std::string owned_;
    const char* borrowed_;
};

template <> struct std::hash<NameKey> {
    std::size_t operator()(const NameKey& key) const { return std::size_t(key.hash()); }
};
