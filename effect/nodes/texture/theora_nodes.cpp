/*
 * Plays a Theora video as a texture or as a drawing that fades each frame into the next. The
 * shared base opens the file and tells the derived node to drop its frames whenever the file or
 * the srgb property changes. The blended node has two ways to draw, chosen in init: it mixes the
 * frames on the CPU and draws the finished picture, or it hands the video to the drawer.
 */
#include "effect/nodes/texture/theora_nodes.h"

#include "base/global_file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_features.h"

#include <exception>

namespace Kyed::Effect {

template <class SourceType, class Inputs>
TheoraNodeBase<SourceType, Inputs>::TheoraNodeBase(bool doubleBuffer)
    : video_(doubleBuffer, false) {
    this->template typedStaticProp<TheoraNodeSlots::videoFile>()->init("", "");
    this->template typedStaticProp<TheoraNodeSlots::srgb>()->init("", true);
    this->template typedDynamicProp<TheoraNodeSlots::framePosition>()->init("", 0);
}

template <class SourceType, class Inputs>
void TheoraNodeBase<SourceType, Inputs>::collectFiles(std::set<std::string>& files) {
    const std::string& file = this->template typedStaticProp<TheoraNodeSlots::videoFile>()->path();
    if (!file.empty())
        files.insert(file);
}

template <class SourceType, class Inputs>
void TheoraNodeBase<SourceType, Inputs>::releaseResources() {
    dropFrames();
    video_.release();
}

// A failed open is logged and goes no further, so the node stays in the project and the frames of
// the earlier file are still dropped below.
template <class SourceType, class Inputs>
void TheoraNodeBase<SourceType, Inputs>::staticPropChanged(StaticProperty* property) {
    FileProp* file = this->template typedStaticProp<TheoraNodeSlots::videoFile>();
    if (property == nullptr || property == file) {
        if (!file->path().empty()) {
            try {
                video_.open(file->path().c_str(), Kyen::globalFileSystem());
            } catch (const std::exception& error) {
                logMessage(printableName(file->path()) + ": " + error.what());
            }
        }
        dropFrames();
    } else if (property == this->template typedStaticProp<TheoraNodeSlots::srgb>()) {
        dropFrames();
    }
}

// The member definitions are visible only here, so each pair of source and inputs that a node
// derives from must be instantiated in this file.
template class TheoraNodeBase<Texture2dSource, Detail::EmptyTypes<void>>;
template class TheoraNodeBase<DrawSource, MaskInput>;

// Position and srgb are read afresh at each call, so an animated position takes effect without
// staticPropChanged.
std::shared_ptr<Ky::Texture> TheoraNode::texture() {
    return frame_.show(video_, position(), srgb());
}

BlendedTheoraNode::BlendedTheoraNode() : TheoraNodeBase(true), drawer_(false, false) {
    typedInput<TheoraNodeSlots::mask>()->configure("", 0, 1, 0);
}

void BlendedTheoraNode::init() {
    if (glVersion().atLeast(2, 0)) {
        // A frame buffer that holds linear values gets the frames made linear before the mix.
        mixesOnCpu_ = true;
        // With sRGB textures but no sRGB frame buffer this passes true; when both are present, or
        // there are no sRGB textures, it passes false.
        video_.setLinearOutput(hasSrgbTextures() && !hasSrgbFramebuffer());
        if (maskSource(*typedInput<TheoraNodeSlots::mask>()))
            drawer_.setMask(true);
    }
    buildDrawerProgram(drawer_, key);
    // The null property opens the file for the first time, after the output mode has been chosen
    // above.
    staticPropChanged(nullptr);
}

void BlendedTheoraNode::render() {
    std::shared_ptr<Ky::Texture> mask;
    Texture2dSource* source = maskSource(*typedInput<TheoraNodeSlots::mask>());
    if (source != nullptr)
        mask = source->texture();
    // The flag follows the connection at every draw, so connecting or removing a mask takes effect
    // at the next picture.
    drawer_.setMask(source != nullptr);
    if (mixesOnCpu_) {
        // The picture wraps at the end of the video: with 10 frames, frame 9 is mixed with frame
        // 0. It is empty while either frame cannot be decoded.
        drawer_.drawPicture(crossFade_.picture(video_, position()), mask);
        return;
    }
    std::shared_ptr<Ky::Program> program;
    drawer_.draw(video_, srgb(), program, -1, mask, position());
}

// Both caches are dropped whichever way of drawing is in use. The cross-fade resets its frame
// indices to -1, so its next picture fetches both frames again, into the memory it has kept.
void BlendedTheoraNode::dropFrames() {
    drawer_.releaseFrames();
    crossFade_.release();
}

void registerTheoraNode(NodeRegistry& registry) {
    registerNodeClasses<TheoraNode>(registry);
}

void registerBlendedTheoraNode(NodeRegistry& registry) {
    registerNodeClasses<BlendedTheoraNode>(registry);
}

} // namespace Kyed::Effect
