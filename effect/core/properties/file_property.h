#pragma once
// The file property: the name of a file the node loads. The path is absolute, or a name that
// contains "://" (such as a data-bank name "db://..."), or empty for none. Record: string path,
// made relative to the stream's base directory unless it is empty or contains "://".

#include "effect/core/properties/static_property.h"

#include <string>
#include <utility>

namespace Kyed::Effect {

class FileProp : public StaticProperty {
public:
    void write(DemoWriter& writer) const override;
    // A name without "://" is made absolute against the stream's base directory.
    void read(DemoReader& reader) override;

    virtual void setName(const char* name) = 0;

    void init(const char* name, std::string path) {
        setName(name);
        path_ = std::move(path);
    }
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

template <class U> class FilePropImpl : public FileProp {
public:
    const char* name() const override { return name_; }
    void setName(const char* name) override { name_ = name; }

private:
    inline static const char* name_ = nullptr;
};

} // namespace Kyed::Effect
