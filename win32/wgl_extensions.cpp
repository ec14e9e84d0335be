/*
 * Turns the driver's extension string into the flag table, and the table into the few capabilities
 * the front end asks about. readWglExtensions splits the string into names and sets each flag from
 * the name and the entry points behind it; WglCapabilities::of then reads flags by their feature
 * numbers. Nothing is kept between calls: the table belongs to the caller.
 */
#include "win32/wgl_extensions.h"

#include <set>
#include <sstream>
#include <string>

namespace {

// A name's place is its feature number, so the order must match WglExtension: WGL_ARB_multisample
// stands at 9 and WGL_EXT_swap_control at 25. A name inserted earlier would shift the numbers of
// those after it.
const char* const extensionNames[wglExtensionCount] = {
    "WGL_3DL_stereo_control",
    "WGL_AMD_gpu_association",
    "WGL_ARB_buffer_region",
    "WGL_ARB_create_context",
    "WGL_ARB_create_context_profile",
    "WGL_ARB_create_context_robustness",
    "WGL_ARB_extensions_string",
    "WGL_ARB_framebuffer_sRGB",
    "WGL_ARB_make_current_read",
    "WGL_ARB_multisample",
    "WGL_ARB_pbuffer",
    "WGL_ARB_pixel_format",
    "WGL_ARB_pixel_format_float",
    "WGL_ARB_render_texture",
    "WGL_ATI_pixel_format_float",
    "WGL_EXT_create_context_es2_profile",
    "WGL_EXT_depth_float",
    "WGL_EXT_display_color_table",
    "WGL_EXT_extensions_string",
    "WGL_EXT_framebuffer_sRGB",
    "WGL_EXT_make_current_read",
    "WGL_EXT_multisample",
    "WGL_EXT_pbuffer",
    "WGL_EXT_pixel_format",
    "WGL_EXT_pixel_format_packed_float",
    "WGL_EXT_swap_control",
    "WGL_I3D_digital_video_control",
    "WGL_I3D_gamma",
    "WGL_I3D_genlock",
    "WGL_I3D_image_buffer",
    "WGL_I3D_swap_frame_lock",
    "WGL_I3D_swap_frame_usage",
    "WGL_NV_copy_image",
    "WGL_NV_DX_interop",
    "WGL_NV_float_buffer",
    "WGL_NV_gpu_affinity",
    "WGL_NV_present_video",
    "WGL_NV_render_depth_texture",
    "WGL_NV_render_texture_rectangle",
    "WGL_NV_swap_group",
    "WGL_NV_video_capture",
    "WGL_NV_video_output",
    "WGL_OML_sync_control",
};

// Whether the entry points the front end calls for the extension resolved.
bool entryPointsResolved(std::size_t index, const WglEntryPoints& resolved) {
    switch (static_cast<WglExtension>(index)) {
    case WglExtension::ArbExtensionsString:
        return resolved.getExtensionsString;
    case WglExtension::ArbPixelFormat:
        return resolved.choosePixelFormat && resolved.getPixelFormatAttribiv;
    case WglExtension::ArbCreateContext:
        return resolved.createContextAttribs;
    case WglExtension::ExtSwapControl:
        return resolved.swapInterval;
    // The other extensions count on their names alone.
    default:
        return true;
    }
}

} // namespace

const char* wglExtensionName(std::size_t index) {
    return index < wglExtensionCount ? extensionNames[index] : "";
}

void readWglExtensions(const char* extensions, const WglEntryPoints& resolved,
                       WglExtensionTable& table) {
    if (extensions == nullptr)
        return;
    // Whole names are compared: a substring search would find WGL_ARB_pixel_format inside
    // WGL_ARB_pixel_format_float.
    std::set<std::string> names;
    std::istringstream words(extensions);
    for (std::string word; words >> word;)
        names.insert(word);
    // Every entry is written, so flags left from an earlier read are cleared when their names are
    // no longer listed.
    for (std::size_t i = 0; i < wglExtensionCount; ++i)
        table.set(i, names.count(extensionNames[i]) != 0 && entryPointsResolved(i, resolved));
}

WglCapabilities WglCapabilities::of(const WglExtensionTable& table) {
    WglCapabilities capabilities;
    capabilities.pixelFormat = table.has(WglExtension::ArbPixelFormat);
    capabilities.multisample = table.has(WglExtension::ArbMultisample);
    capabilities.srgbFramebuffer =
        table.has(WglExtension::ArbFramebufferSrgb) || table.has(WglExtension::ExtFramebufferSrgb);
    capabilities.createContext = table.has(WglExtension::ArbCreateContext);
    capabilities.swapControl = table.has(WglExtension::ExtSwapControl);
    return capabilities;
}
