#pragma once
// The image-sequence nodes: a numbered series of image files (one file per frame, named by the
// first and the last) played as moving pictures. The dynamic property framePosition selects the
// frame: one unit is one pass over all frames, and any position loops. TextureSequenceNode offers
// the selected frame as a 2D texture; BlendedTextureSequenceNode draws it cross-faded into the
// next one, letterboxed into the viewport and, from OpenGL 2.0, through an optional mask texture.
// Frames decode synchronously on the main thread when their index changes.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/blended_sequence_drawer.h"
#include "effect/nodes/texture/held_frame.h"
#include "gfx/video/anim_sequence.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed::Effect {

class NodeRegistry;

struct SequenceNodeSlots {
    enum Inputs : std::uint32_t { mask };
    enum StaticProps : std::uint32_t { firstFrameFile, lastFrameFile, srgb };
    enum DynamicProps : std::uint32_t { framePosition };
};

using SequenceStaticProps =
    StaticPropTypes<FilePropImpl<SlotTag<SequenceNodeSlots::firstFrameFile>>,
                    FilePropImpl<SlotTag<SequenceNodeSlots::lastFrameFile>>,
                    BoolPropImpl<SlotTag<SequenceNodeSlots::srgb>>>;
using FramePositionProps =
    DynamicPropTypes<FloatPropImpl<SlotTag<SequenceNodeSlots::framePosition>>>;
using MaskInput = InputTypes<Texture2dSink>;

// The source connected to a mask input, or null.
Texture2dSource* maskSource(InputImpl<Texture2dSink>& input);

// The drawer's buildProgram for a node's init: a failure is logged ("<owner>: <reason>") and
// leaves the drawer without a program, so that the project still loads; the drawer tries again
// when it draws.
void buildDrawerProgram(BlendedSequenceDrawer& drawer, const char* owner);

// What the two sequence nodes share: the properties (first and last file empty, srgb on, position
// 0), the frame series and the label "tex.seq".
template <class SourceType, class Inputs>
class SequenceNodeBase
    : public NodeImpl<SourceType, Inputs, SequenceStaticProps, FramePositionProps> {
public:
    const char* label() const override { return "tex.seq"; }
    // The file of every frame.
    void collectFiles(std::set<std::string>& files) override;
    void createResources() override { series_.prepare(); }

protected:
    explicit SequenceNodeBase(bool doubleBuffer);

    // Parses the series again when property is none or one of the file names; true then.
    bool parseOnChange(StaticProperty* property);
    bool srgb() const { return this->template typedStaticProp<SequenceNodeSlots::srgb>()->value(); }
    double position() const {
        return this->template typedDynamicProp<SequenceNodeSlots::framePosition>()->value();
    }

    Ky::AnimSequence series_;
};

// "tex.seq": the selected frame as a 2D texture.
class TextureSequenceNode : public SequenceNodeBase<Texture2dSource, Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "tex.seq";
    static constexpr const char* olderKeys[] = {"tex-seq"};

    TextureSequenceNode() : SequenceNodeBase(false) {}

    void init() override { staticPropChanged(nullptr); }
    void releaseResources() override;
    // A file name (or none) parses the series again; the file names and srgb drop the texture.
    void staticPropChanged(StaticProperty* property) override;
    // The frame of the position, fetched when its index changed; empty while none could be had.
    std::shared_ptr<Ky::Texture> texture() override;

private:
    HeldFrame frame_;
};

// "tex.seq.blend": the selected frame cross-faded into the next, drawn into the viewport.
class BlendedTextureSequenceNode : public SequenceNodeBase<DrawSource, MaskInput> {
public:
    static constexpr const char* key = "tex.seq.blend";
    static constexpr const char* olderKeys[] = {"tex-seq.blend"};

    BlendedTextureSequenceNode();

    const char* typeKey() const override { return key; }
    // From OpenGL 2.0 with a mask connected, the mask variant; builds the drawer's program.
    void init() override;
    void releaseResources() override;
    void staticPropChanged(StaticProperty* property) override;
    // Below OpenGL 2.0 without the mask; from 2.0 through the mask once one was connected.
    void render() override;

    const BlendedSequenceDrawer& drawer() const { return drawer_; }

private:
    BlendedSequenceDrawer drawer_;
};

// Registers "tex-seq", then "tex.seq" (listed in no category).
void registerTextureSequenceNode(NodeRegistry& registry);
// Registers "tex-seq.blend", then "tex.seq.blend" (listed in no category).
void registerBlendedTextureSequenceNode(NodeRegistry& registry);

} // namespace Kyed::Effect
