#include "effect/core/properties/file_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"

namespace Kyed::Effect {

namespace {

// Names such as "db://sb/phong" address other file systems and are never moved.
bool isUrl(const std::string& name) {
    return name.find("://") != std::string::npos;
}

} // namespace

void FileProp::write(DemoWriter& writer) const {
    if (path_.empty() || isUrl(path_)) {
        writer.writeString(path_);
    } else {
        writer.writeString(writer.relativePath(path_));
    }
}

void FileProp::read(DemoReader& reader) {
    std::string stored;
    reader.readString(stored);
    if (stored.empty() || isUrl(stored)) {
        path_ = std::move(stored);
    } else {
        path_ = reader.resolvePath(stored);
    }
}

} // namespace Kyed::Effect
