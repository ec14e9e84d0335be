#pragma once
// Stream tags: every stream type of the node graph has a tag of its own, and two tags are equal
// only when they are the same object. A Source type answers the tag of its stream; an input
// answers the tag of its sink class. The four texture kinds have tags besides the texture stream's.

namespace Kyed::Effect {

// The object whose address identifies a stream; the name is for diagnostics only.
struct StreamTypeInfo {
    const char* name;
};

// A stream tag: compare by identity.
using StreamType = const StreamTypeInfo*;

#define KY_STREAM_TYPE(Name)                                                                       \
    struct StreamType_##Name {                                                                     \
        static constexpr StreamTypeInfo info{#Name};                                               \
    };

KY_STREAM_TYPE(draw)
KY_STREAM_TYPE(color)
KY_STREAM_TYPE(color_func)
KY_STREAM_TYPE(matrix)
KY_STREAM_TYPE(scene)
KY_STREAM_TYPE(scene_fbo)
KY_STREAM_TYPE(scene_shader)
KY_STREAM_TYPE(program)
KY_STREAM_TYPE(vshader)
KY_STREAM_TYPE(fshader)
KY_STREAM_TYPE(mesh)
KY_STREAM_TYPE(pixel)
KY_STREAM_TYPE(pixel_scene)
KY_STREAM_TYPE(texture)
// The texture kinds.
KY_STREAM_TYPE(texture_1d)
KY_STREAM_TYPE(texture_2d)
KY_STREAM_TYPE(texture_3d)
KY_STREAM_TYPE(texture_cube)

#undef KY_STREAM_TYPE

// The tag of a tag type.
template <class Tag> constexpr StreamType streamTypeOf() {
    return &Tag::info;
}

} // namespace Kyed::Effect
