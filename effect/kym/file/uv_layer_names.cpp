/*
 * Turns a layer name into a kind, an optional lamp and sampling flags. Known suffixes are first
 * stripped from the end and collected, then the remaining base picks the kind with its default
 * flags, and the collected suffixes adjust those flags last. A base that matches no role, or names
 * a lamp not in the map, gives a color layer.
 */
#include "effect/kym/file/uv_layer_names.h"

namespace Kyed::Effect::Kym {

namespace {

namespace F = SamplingFlag;

struct Suffix {
    const char* text;
    std::uint8_t sets;
    std::uint8_t clears;
};

constexpr Suffix suffixes[] = {
    {".srgb", F::srgb, 0},          {".nosrgb", 0, F::srgb},
    {".mip", F::mipmaps, 0},        {".nomip", 0, F::mipmaps},
    {".tri", F::trilinear, 0},      {".notri", 0, F::trilinear},
    {".aniso", F::anisotropic, 0},  {".noaniso", 0, F::anisotropic},
    {".clamp", F::clampS | F::clampT, 0}, {".noclamp", 0, F::clampS | F::clampT},
    {".xclamp", F::clampS, 0},      {".noxclamp", 0, F::clampS},
    {".yclamp", F::clampT, 0},      {".noyclamp", 0, F::clampT},
};

const Suffix* findSuffix(const std::string& text) {
    for (const Suffix& suffix : suffixes) {
        if (text == suffix.text)
            return &suffix;
    }
    return nullptr;
}

constexpr std::uint8_t colorFlags = F::srgb | F::mipmaps;
constexpr std::uint8_t lightFlags = F::mipmaps | F::clampS | F::clampT;
constexpr std::uint8_t surfaceFlags = F::mipmaps | F::trilinear | F::anisotropic | F::clampS | F::clampT;

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

UvLayer uvLayerFromName(const std::string& name,
                        const std::unordered_map<std::string, const Lamp*>& lamps) {
    std::string base = name;
    std::uint8_t sets = 0;
    std::uint8_t clears = 0;
    // Stops at the first ending that is no known suffix, so dots within the base survive:
    // "lt.Key.001.nomip" loses only ".nomip", and the lamp looked up is "Key.001".
    for (std::size_t dot = base.rfind('.'); dot != std::string::npos; dot = base.rfind('.')) {
        const Suffix* suffix = findSuffix(base.substr(dot));
        if (suffix == nullptr)
            break;
        sets |= suffix->sets;
        clears |= suffix->clears;
        base.erase(dot);
    }
    UvLayer layer{LayerKind::color, nullptr, colorFlags};
    if (base == "ambient") {
        layer = {LayerKind::ambient, nullptr, lightFlags};
    } else if (base == "normal") {
        layer = {LayerKind::normal, nullptr, surfaceFlags};
    } else if (base == "tangent") {
        layer = {LayerKind::tangent, nullptr, surfaceFlags};
    } else if (base == "bump") {
        layer = {LayerKind::bump, nullptr, F::mipmaps | F::trilinear | F::anisotropic};
    } else if (base == "lt.all") {
        // Tested before the general "lt." case, which would take "all" for a lamp's name.
        layer = {LayerKind::light, nullptr, lightFlags};
    } else if (base.size() >= 4 && startsWith(base, "lt.")) {
        const auto found = lamps.find(base.substr(3));
        if (found != lamps.end())
            layer = {LayerKind::light, found->second, lightFlags};
    } else if (base.size() >= 5 && startsWith(base, "aux.")) {
        layer = {LayerKind::auxiliary, nullptr, F::mipmaps};
    }
    // Clearing comes after setting, so a flag named both ways ends up off, whatever the order of
    // the suffixes. For "bump.clamp.noyclamp" the flags 14 become 62 with both clamps and 30 once
    // clampT is cleared.
    layer.flags = static_cast<std::uint8_t>((layer.flags | sets) & ~clears);
    return layer;
}

} // namespace Kyed::Effect::Kym
