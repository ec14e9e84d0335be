#pragma once
// The Theora video nodes: an Ogg Theora file played as moving pictures, the video counterparts of
// the image-sequence nodes (texture_sequence_nodes.h), selected by framePosition in the same way.
// The file is opened and indexed when the videoFile property is applied and stays open; a decoder
// exists only while the node is active. TheoraNode offers the selected frame as a 2D texture
// (converted to RGB on the CPU); BlendedTheoraNode draws it cross-faded into the next one through
// the BlendedSequenceDrawer. From OpenGL 2.0 the two frames are converted to R'G'B' (made linear
// where the frame buffer holds linear values) and mixed on the CPU (TheoraCrossFade), and the
// drawer puts the picture in place, copying it where it can; below OpenGL 2.0 the drawer blends
// RGB frames. A file that cannot be opened is logged ("<file>: <reason>") and leaves the stream
// opened before.

#include "effect/nodes/texture/texture_sequence_nodes.h"
#include "effect/nodes/texture/theora_cross_fade.h"
#include "gfx/video/anim_theora.h"

namespace Kyed::Effect {

struct TheoraNodeSlots {
    enum Inputs : std::uint32_t { mask };
    enum StaticProps : std::uint32_t { videoFile, srgb };
    enum DynamicProps : std::uint32_t { framePosition };
};

using TheoraStaticProps = StaticPropTypes<FilePropImpl<SlotTag<TheoraNodeSlots::videoFile>>,
                                          BoolPropImpl<SlotTag<TheoraNodeSlots::srgb>>>;

// What the two video nodes share: the properties (no file, srgb on, position 0), the video and
// the label "theora".
template <class SourceType, class Inputs>
class TheoraNodeBase : public NodeImpl<SourceType, Inputs, TheoraStaticProps, FramePositionProps> {
public:
    const char* label() const override { return "theora"; }
    // The video file, when one is named.
    void collectFiles(std::set<std::string>& files) override;
    // Opens the video's decoder.
    void createResources() override { video_.prepare(); }
    // Drops the frames, then closes the decoder (the file stays open).
    void releaseResources() override;
    // A file name (or none) opens the named file; it and srgb drop the frames.
    void staticPropChanged(StaticProperty* property) override;

    const Ky::AnimTheora& video() const { return video_; }

protected:
    explicit TheoraNodeBase(bool doubleBuffer);

    bool srgb() const { return this->template typedStaticProp<TheoraNodeSlots::srgb>()->value(); }
    double position() const {
        return this->template typedDynamicProp<TheoraNodeSlots::framePosition>()->value();
    }
    // Forgets the frames shown, so that the next use fetches.
    virtual void dropFrames() = 0;

    Ky::AnimTheora video_;
};

// "theora": the selected frame as a 2D RGB texture.
class TheoraNode : public TheoraNodeBase<Texture2dSource, Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "theora";

    // Frames are converted straight into pixel-unpack buffers where the driver has them, so the
    // upload copies nothing on the CPU side.
    TheoraNode() : TheoraNodeBase(true) {}

    void init() override { staticPropChanged(nullptr); }
    // The frame of the position, fetched when its index changed; empty before activation and
    // while no frame could be had.
    std::shared_ptr<Ky::Texture> texture() override;

private:
    void dropFrames() override { frame_.drop(); }

    HeldFrame frame_;
};

// "theora.blend": the selected frame cross-faded into the next, drawn into the viewport.
class BlendedTheoraNode : public TheoraNodeBase<DrawSource, MaskInput> {
public:
    static constexpr const char* key = "theora.blend";

    BlendedTheoraNode();

    const char* typeKey() const override { return key; }
    // From OpenGL 2.0 frames mixed on the CPU and, with a mask connected, the mask variant;
    // builds the drawer's program and opens the video.
    void init() override;
    // Follows the mask input: the mask variant while a mask is connected.
    void render() override;

    const BlendedSequenceDrawer& drawer() const { return drawer_; }
    const TheoraCrossFade& crossFade() const { return crossFade_; }
    bool mixesOnCpu() const { return mixesOnCpu_; }

private:
    void dropFrames() override;

    BlendedSequenceDrawer drawer_;
    TheoraCrossFade crossFade_;
    bool mixesOnCpu_ = false;
};

// Registers "theora" (listed in no category).
void registerTheoraNode(NodeRegistry& registry);
// Registers "theora.blend" (listed in no category).
void registerBlendedTheoraNode(NodeRegistry& registry);

} // namespace Kyed::Effect
