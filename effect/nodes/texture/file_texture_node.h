#pragma once
// FileTextureNode: what the three file texture nodes share. A node loads its texture either at
// once (loadInBackground off: at initialisation, kept for the node's life) or in the background
// (on: the image header at initialisation, a queue request at preload, the decoded image taken
// and uploaded at activation, the texture dropped at deactivation). A changed property reloads at
// once when the node loads at once or its resources exist; a changed file name refreshes the
// header. Older records lack the compression, background, cache and sRGB flags.

#include "base/demo_reader.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/nodes/texture/file_texture_load.h"
#include "gfx/binding/gl_api.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kyed::Effect {

// The record version that added the compression, background and cache flags, and the one that
// added the sRGB flag.
constexpr std::uint16_t fileTextureFlagsVersion = 1;
constexpr std::uint16_t fileTextureSrgbVersion = 2;

// The slot of a property a node does not have.
constexpr std::uint32_t noTextureSlot = ~0u;

// Target: the texture's GL target. The node's file properties come first (one, or six faces for
// a cube map), and the four flags compress, loadInBackground, uncached and srgb are consecutive
// from FlagsSlot; every property before them but the anisotropy (at AnisotropySlot) belongs to
// the oldest record.
template <class SourceType, class StaticProps, std::uint32_t Target, std::uint32_t FlagsSlot,
          std::uint32_t AnisotropySlot = noTextureSlot>
class FileTextureNode
    : public NodeImpl<SourceType, Detail::EmptyTypes<void>, StaticProps, Detail::EmptyTypes<void>> {
    using Base =
        NodeImpl<SourceType, Detail::EmptyTypes<void>, StaticProps, Detail::EmptyTypes<void>>;

public:
    void readProps(DemoReader& reader, std::uint16_t version) override {
        if (version >= this->formatVersion()) {
            Base::readProps(reader, version);
            return;
        }
        std::vector<StaticProperty*> layout;
        for (std::uint32_t i = 0; i < FlagsSlot; ++i) {
            if (i != AnisotropySlot)
                layout.push_back(this->staticProp(i));
        }
        if (version >= fileTextureFlagsVersion)
            layout.insert(layout.end(), {&compress(), &loadInBackground(), &uncached()});
        if (version >= fileTextureSrgbVersion)
            layout.push_back(&srgb());
        for (StaticProperty* property : layout) {
            property->read(reader);
            reader.check();
        }
    }

    void init() override {
        if (loadInBackground().value())
            load_.prefetch(request());
        staticPropChanged(nullptr);
    }

    void preload() override {
        if (loadInBackground().value())
            load_.request(request());
    }

    void createResources() override {
        if (loadInBackground().value())
            load_.reload(request());
    }

    // The ticket stays: a release always follows a createResources, which took it.
    void releaseResources() override {
        if (loadInBackground().value())
            load_.dropTexture();
    }

    void staticPropChanged(StaticProperty* property) override {
        const FileTextureRequest wanted = request();
        if (!loadInBackground().value() || this->hasResources()) {
            load_.reload(wanted);
            if (wanted.target == GL_TEXTURE_CUBE_MAP)
                return;
        }
        if (property == nullptr || isFileProperty(property))
            load_.readHeader(wanted);
    }

    // Never loads anything.
    std::shared_ptr<Ky::Texture> texture() override { return load_.texture(); }

    const FileTextureLoad& load() const { return load_; }

    BoolPropBase& compress() { return flag(0); }
    BoolPropBase& loadInBackground() { return flag(1); }
    BoolPropBase& uncached() { return flag(2); }
    BoolPropBase& srgb() { return flag(3); }

    // The target, the file names and the parameters of the current property values.
    FileTextureRequest request() {
        FileTextureRequest request;
        request.target = Target;
        for (std::size_t i = 0; i < request.nameCount(); ++i) {
            const std::string& path = static_cast<FileProp&>(*this->staticProp(i)).path();
            request.names[i].assign(path.data(), path.size());
        }
        request.params.compress = compress().value();
        request.params.srgb = srgb().value();
        request.useCache = !uncached().value();
        setSampling(request.params);
        return request;
    }

protected:
    // Sets the filters, wraps and anisotropy that the node has.
    virtual void setSampling(Ky::TextureParams& params) = 0;

private:
    BoolPropBase& flag(std::uint32_t k) {
        return static_cast<BoolPropBase&>(*this->staticProp(FlagsSlot + k));
    }
    bool isFileProperty(const StaticProperty* property) {
        const std::uint32_t files = Target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        for (std::uint32_t i = 0; i < files; ++i) {
            if (property == this->staticProp(i))
                return true;
        }
        return false;
    }

    FileTextureLoad load_;
};

} // namespace Kyed::Effect
