/*
 * Plays a numbered series of image files, either as a texture or as a cross-faded drawing. The
 * shared base turns the two file names into a series, and each node keeps its own cache of frames
 * taken from it: a held frame in one, a drawer in the other. A change of file name parses the
 * series again and drops that cache, while a change of srgb only drops the cache. The position is
 * read at each request for a picture, so moving it needs no notification.
 */
#include "effect/nodes/texture/texture_sequence_nodes.h"

#include "base/log.h"
#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_features.h"

#include <exception>
#include <utility>

namespace Kyed::Effect {

Texture2dSource* maskSource(InputImpl<Texture2dSink>& input) {
    // The count is checked first because sink 0 exists only when something is connected; further
    // sinks are ignored.
    return input.sinkCount() > 0 ? input.typedSink(0).kindSource() : nullptr;
}

void buildDrawerProgram(BlendedSequenceDrawer& drawer, const char* owner) {
    try {
        drawer.buildProgram();
    } catch (const std::exception& error) {
        logMessage(std::string(owner) + ": " + error.what());
    }
}

// The properties come from a base that depends on the template arguments, so each access needs
// "this->template" to compile.
template <class SourceType, class Inputs>
SequenceNodeBase<SourceType, Inputs>::SequenceNodeBase(bool doubleBuffer) : series_(doubleBuffer) {
    this->template typedStaticProp<SequenceNodeSlots::firstFrameFile>()->init("", "");
    this->template typedStaticProp<SequenceNodeSlots::lastFrameFile>()->init("", "");
    this->template typedStaticProp<SequenceNodeSlots::srgb>()->init("", true);
    this->template typedDynamicProp<SequenceNodeSlots::framePosition>()->init("", 0);
}

template <class SourceType, class Inputs>
void SequenceNodeBase<SourceType, Inputs>::collectFiles(std::set<std::string>& files) {
    for (std::int32_t i = 0; i < series_.frameCount(); ++i) {
        std::string name = series_.frameFileName(i);
        if (!name.empty()) // the one "frame" of an unset first file
            files.insert(std::move(name));
    }
}

// The result tells the caller that frames it holds may belong to the old series. A change of srgb,
// for example, returns false without parsing, and the caller tests for that property itself.
template <class SourceType, class Inputs>
bool SequenceNodeBase<SourceType, Inputs>::parseOnChange(StaticProperty* property) {
    FileProp* first = this->template typedStaticProp<SequenceNodeSlots::firstFrameFile>();
    FileProp* last = this->template typedStaticProp<SequenceNodeSlots::lastFrameFile>();
    if (property != nullptr && property != first && property != last)
        return false;
    series_.parsePattern(first->path(), last->path());
    return true;
}

// The member definitions are visible only here, so a node with another pair of source and inputs
// needs its own instantiation line.
template class SequenceNodeBase<Texture2dSource, Detail::EmptyTypes<void>>;
template class SequenceNodeBase<DrawSource, MaskInput>;

void TextureSequenceNode::releaseResources() {
    frame_.drop();
    series_.release();
}

void TextureSequenceNode::staticPropChanged(StaticProperty* property) {
    // The parse happens inside the condition, so parseOnChange must stay the first operand: the
    // srgb test is then skipped only after a parse has been done.
    if (parseOnChange(property) || property == typedStaticProp<SequenceNodeSlots::srgb>())
        frame_.drop();
}

std::shared_ptr<Ky::Texture> TextureSequenceNode::texture() {
    return frame_.show(series_, position(), srgb());
}

BlendedTextureSequenceNode::BlendedTextureSequenceNode()
    : SequenceNodeBase(true), drawer_(false, false) {
    typedInput<SequenceNodeSlots::mask>()->configure("", 0, 1, 0);
}

// The mask flag is set before the build so that the drawer already knows of a connected mask when
// it makes its program.
void BlendedTextureSequenceNode::init() {
    if (glVersion().atLeast(2, 0) && maskSource(*typedInput<SequenceNodeSlots::mask>()))
        drawer_.setMask(true);
    buildDrawerProgram(drawer_, key);
    // A null property counts as a change of the file names, which makes this call do the first
    // parse.
    staticPropChanged(nullptr);
}

void BlendedTextureSequenceNode::releaseResources() {
    drawer_.releaseFrames();
    series_.release();
}

void BlendedTextureSequenceNode::staticPropChanged(StaticProperty* property) {
    if (parseOnChange(property) || property == typedStaticProp<SequenceNodeSlots::srgb>())
        drawer_.releaseFrames();
}

void BlendedTextureSequenceNode::render() {
    std::shared_ptr<Ky::Program> program;
    std::shared_ptr<Ky::Texture> mask;
    // The mask is asked for its texture at each draw, so a mask whose texture changes is followed.
    // The flag is only set here and not cleared, so after a disconnection the drawer keeps it and
    // receives an empty mask.
    if (glVersion().atLeast(2, 0)) {
        if (Texture2dSource* source = maskSource(*typedInput<SequenceNodeSlots::mask>())) {
            mask = source->texture();
            drawer_.setMask(true);
        }
    }
    drawer_.draw(series_, srgb(), program, -1, mask, position());
}

void registerTextureSequenceNode(NodeRegistry& registry) {
    registerOlderKeysFirst<TextureSequenceNode>(registry);
}

void registerBlendedTextureSequenceNode(NodeRegistry& registry) {
    registerOlderKeysFirst<BlendedTextureSequenceNode>(registry);
}

} // namespace Kyed::Effect
