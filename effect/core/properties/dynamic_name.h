#pragma once
// Properties named per object: for nodes with a run-time number of properties, named from format
// texts ("Point %1%"), and for temporary properties that read the fields of older record layouts.
// The object keeps its own copy of the name.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace Kyed::Effect {

// The name of the i-th of a run of properties: format with its "%1%" replaced by i ("Point %1%"
// gives "Point 3").
std::string nameFromFormat(const char* format, std::size_t i);

// Base: a property kind base with virtual name () and setName (const char*).
template <class Base> class DynamicName : public Base {
public:
    // The object's copy of the name; null until set.
    const char* name() const override { return name_.get(); }

    // Copies name; null keeps the old name.
    void setName(const char* name) override {
        if (name == nullptr) {
            return;
        }
        const std::size_t size = std::strlen(name) + 1;
        auto copy = std::make_unique<char[]>(size);
        std::memcpy(copy.get(), name, size);
        name_ = std::move(copy);
    }

private:
    std::unique_ptr<char[]> name_;
};

} // namespace Kyed::Effect
