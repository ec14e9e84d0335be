/*
 * Sets the starting values of the three file texture nodes and translates their sampling
 * properties into texture parameters. The constructors fill the property slots through shared
 * helpers. Later the base class builds a request from the current values and calls setSampling()
 * as its last step, so a changed property takes effect with the next request built.
 */
#include "effect/nodes/texture/file_texture_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/texture/texture_choices.h"

namespace Kyed::Effect {

namespace {

// The flags every file texture starts with: no compression, background loading, shared through
// the texture cache, sRGB.
template <class Node> void initFlags(Node& node) {
    node.compress().init("", false);
    node.loadInBackground().init("", true);
    // The request holds the opposite of this flag: false here becomes useCache true.
    node.uncached().init("", false);
    node.srgb().init("", true);
}

void initFilters(EnumProp& minFilter, EnumProp& magFilter) {
    // Minification blends texels within the nearest mipmap level; magnification has no smaller
    // levels to choose from, so it takes a filter without mipmaps.
    minFilter.init("", TextureChoices::minFilters, GL_LINEAR_MIPMAP_NEAREST);
    magFilter.init("", TextureChoices::magFilters, GL_LINEAR);
}

void initWrap(EnumProp& wrap) {
    wrap.init("", TextureChoices::wrapModesOfDriver(), GL_REPEAT);
}

void initAnisotropy(BoundedFloatPropBase& anisotropy) {
    // An anisotropy of 1 is ordinary filtering, both the starting value and the lowest one
    // allowed.
    anisotropy.init("", 1.0f, TextureChoices::anisotropyMaximum(), 1.0f);
}

std::uint32_t enumValue(const EnumProp& property) {
    // The property holds the GL constant itself, not its position in the choice list, so GL_REPEAT
    // arrives in the parameters as GL_REPEAT.
    return std::uint32_t(property.value());
}

} // namespace

Texture1dNode::Texture1dNode() {
    using Slots = Texture1dNodeSlots;
    file().init("", "");
    initFilters(*typedStaticProp<Slots::minFilter>(), *typedStaticProp<Slots::magFilter>());
    initWrap(*typedStaticProp<Slots::wrap>());
    initFlags(*this);
}

void Texture1dNode::collectFiles(std::set<std::string>& files) {
    files.insert(file().path());
}

// A 1D texture has a single coordinate, so wrapT and the anisotropy keep the defaults of the
// parameters.
void Texture1dNode::setSampling(Ky::TextureParams& params) {
    using Slots = Texture1dNodeSlots;
    params.minFilter = enumValue(*typedStaticProp<Slots::minFilter>());
    params.magFilter = enumValue(*typedStaticProp<Slots::magFilter>());
    params.wrapS = enumValue(*typedStaticProp<Slots::wrap>());
}

Texture2dNode::Texture2dNode() {
    using Slots = Texture2dNodeSlots;
    file().init("", "");
    initFilters(*typedStaticProp<Slots::minFilter>(), *typedStaticProp<Slots::magFilter>());
    initWrap(*typedStaticProp<Slots::wrapS>());
    initWrap(*typedStaticProp<Slots::wrapT>());
    initAnisotropy(anisotropy());
    initFlags(*this);
}

void Texture2dNode::collectFiles(std::set<std::string>& files) {
    files.insert(file().path());
}

void Texture2dNode::setSampling(Ky::TextureParams& params) {
    using Slots = Texture2dNodeSlots;
    params.minFilter = enumValue(*typedStaticProp<Slots::minFilter>());
    params.magFilter = enumValue(*typedStaticProp<Slots::magFilter>());
    params.wrapS = enumValue(*typedStaticProp<Slots::wrapS>());
    params.wrapT = enumValue(*typedStaticProp<Slots::wrapT>());
    params.maxAnisotropy = anisotropy().value();
}

TextureCubeNode::TextureCubeNode() {
    using Slots = TextureCubeNodeSlots;
    // The faces fill slots 0 to 5, which lets face() use the index as the slot; index 6 would
    // already be the minification filter.
    for (std::uint32_t i = 0; i < 6; ++i)
        face(i).init("", "");
    initFilters(*typedStaticProp<Slots::minFilter>(), *typedStaticProp<Slots::magFilter>());
    initAnisotropy(anisotropy());
    initFlags(*this);
}

void TextureCubeNode::collectFiles(std::set<std::string>& files) {
    // Going through the request applies the same test as loading does: a cube map with five named
    // faces loads nothing and reports no file.
    const FileTextureRequest faces = request();
    if (faces.allNamed())
        files.insert(faces.names.begin(), faces.names.end());
}

// The cube map keeps the default wraps: the graphics layer clamps every cube map to its edges.
void TextureCubeNode::setSampling(Ky::TextureParams& params) {
    using Slots = TextureCubeNodeSlots;
    params.minFilter = enumValue(*typedStaticProp<Slots::minFilter>());
    params.magFilter = enumValue(*typedStaticProp<Slots::magFilter>());
    params.maxAnisotropy = anisotropy().value();
}

void registerFileTextureNodes(NodeRegistry& registry) {
    // The order of the classes is the order of their keys, within the older keys and again within
    // the newer ones.
    registerOlderKeysFirst<Texture1dNode, Texture2dNode, TextureCubeNode>(registry);
}

} // namespace Kyed::Effect
