/*
 * Supplies the defaults of the optional node operations and turns reported changes into node
 * state. Each notify method takes a new stamp, sets a changed bit and only then calls the virtual
 * hook, so the hook finds the node already marked and may clear the bits itself.
 */
#include "effect/core/graph/node.h"

#include "effect/core/graph/stamp_clock.h"

namespace Kyed::Effect {

Node::Node() : changeStamp_(stampClock()) {}

Node::~Node() = default;

std::uint16_t Node::formatVersion() const {
    return 0;
}

void Node::writeData(DemoWriter&) {}

void Node::readData(DemoReader&, std::uint16_t) {}

void Node::collectFiles(std::set<std::string>&) {}

const char* Node::typeKey() const {
    return label();
}

const char* Node::name() const {
    return label();
}

void Node::setName(const char*) {}

const char* Node::infoText() const {
    return nullptr;
}

void Node::init() {}

void Node::preload() {}

void Node::createResources() {}

void Node::releaseResources() {}

void Node::render() {}

void Node::renderAux(std::uint32_t) {}

void Node::onFileHook() {}

void Node::staticPropChanged(StaticProperty*) {}

// An override replaces this forwarding: a class that still wants dynamicPropChanged after an edit
// must call it itself, since notifyDynamicPropEdited calls only this hook.
void Node::dynamicPropEdited(DynamicProperty* property) {
    dynamicPropChanged(property);
}

void Node::dynamicPropChanged(DynamicProperty*) {}

void Node::inputMoved(Node*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void Node::inputDisconnected(Node*, std::uint32_t, std::uint32_t) {}

bool Node::isLink() const {
    return false;
}

Node* Node::linkedNode() const {
    return nullptr;
}

bool Node::canLink(Node* target) const {
    return target == nullptr;
}

bool Node::setLink(Node* target) {
    return target == nullptr;
}

void Node::clearLink() {}

// Leaves the changed bits alone, so a link that stamps itself shows up in modifiedSince but not in
// propsChanged or inputsChanged.
void Node::stamp() {
    changeStamp_ = stampClock();
}

void Node::notifyStaticPropChanged(StaticProperty* property) {
    stamp();
    setPropsChanged(true);
    staticPropChanged(property);
}

void Node::notifyDynamicPropEdited(DynamicProperty* property) {
    stamp();
    setPropsChanged(true);
    dynamicPropEdited(property);
}

void Node::notifyDynamicPropChanged(DynamicProperty* property) {
    stamp();
    setPropsChanged(true);
    dynamicPropChanged(property);
}

void Node::notifyInputMoved(Node* source, std::uint32_t oldInput, std::uint32_t oldSink,
                            std::uint32_t newInput, std::uint32_t newSink) {
    stamp();
    setInputsChanged(true);
    inputMoved(source, oldInput, oldSink, newInput, newSink);
}

void Node::notifyInputConnected(Node* source, std::uint32_t input, std::uint32_t sink) {
    stamp();
    setInputsChanged(true);
    // A source connected at input 1, sink 0 arrives as inputMoved(source, 1, 0, 1, 0); a hook can
    // tell it from a real move by the equal positions.
    inputMoved(source, input, sink, input, sink);
}

void Node::notifyInputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink) {
    stamp();
    setInputsChanged(true);
    inputDisconnected(source, input, sink);
}

} // namespace Kyed::Effect
