#pragma once
// The base of every effect node. A node produces one stream (its Source type, which derives from
// Node), consumes other nodes' streams through its inputs and carries static and dynamic
// properties. Node declares the virtual operations that every node class shares, in a fixed
// order, keeps the node's state flags and change stamp, and implements the node record of the
// project stream, activation and the change notifications on top of them.
//
// Main thread only.

#include "effect/core/streams/stream_type.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Kyed {
class DemoReader;
class DemoWriter;
} // namespace Kyed

namespace Kyed::Effect {

class DynamicProperty;
class Input;
class Sink;
class StaticProperty;
class TimeBlock;

class Node {
public:
    // Bits of the state flags.
    enum StateFlag : std::uint8_t {
        Initialised = 0x01,      // init has run
        Preloaded = 0x02,        // preload has run and no release since
        ResourcesCreated = 0x04, // createResources has run and no release since
        PropsChanged = 0x08,     // a property changed since the node last consumed the change
        InputsChanged = 0x10,    // an input changed since the node last consumed the change
        Evaluated = 0x20,        // the node has done its once-per-frame work
    };

    // Flags 0, change stamp from stampClock.
    Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- Virtual operations, in their fixed order. ----

    virtual ~Node();

    // The version written into the node record; 0 by default.
    virtual std::uint16_t formatVersion() const;
    // Writes the whole node record: instance name, format version, class data, properties.
    virtual void writeHeader(DemoWriter& writer);
    // The class's own data; nothing by default.
    virtual void writeData(DemoWriter& writer);
    // Every static property's record, then every dynamic property's.
    virtual void writeProps(DemoWriter& writer);
    // Reads the whole node record. Throws std::runtime_error on a damaged record.
    virtual void readHeader(DemoReader& reader);
    // The class's own data of a record of the given format version; nothing by default.
    virtual void readData(DemoReader& reader, std::uint16_t version);
    // Every static property, then every dynamic property, each followed by a stream check.
    virtual void readProps(DemoReader& reader, std::uint16_t version);
    // Reads one stored time block of the dynamic property stored under storedIndex. Returns the
    // current index of that property and hands over the block, or -1 (and no block) when the
    // property no longer exists; the block's data is consumed whenever a block was made.
    virtual std::int32_t readBlock(DemoReader& reader, std::uint32_t storedIndex,
                                   std::uint16_t version, std::unique_ptr<TimeBlock>& block);
    // Maps a stored property index of a record of the given version to the current index and
    // makes an empty block for it (start 0, length 1). The default keeps the index and fails with
    // std::runtime_error("stream error") for one not below dynamicPropCount. Overrides return -1
    // for a property that no longer exists.
    virtual std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                     std::unique_ptr<TimeBlock>& block);
    // Adds the names of the files the node uses; nothing by default.
    virtual void collectFiles(std::set<std::string>& files);
    // The short label shown for the node ("ortho", "link").
    virtual const char* label() const = 0;
    // The key under which the class is registered; label by default.
    virtual const char* typeKey() const;
    // The instance name; label by default (the very same pointer when the node has no name).
    virtual const char* name() const;
    // Sets the instance name; nothing by default.
    virtual void setName(const char* name);
    // null by default.
    virtual const char* infoText() const;
    virtual void init();
    virtual void preload();
    virtual void createResources();
    virtual void releaseResources();
    virtual void render();
    virtual void renderAux(std::uint32_t index);
    virtual std::uint32_t inputCount() const = 0;
    virtual std::uint32_t staticPropCount() const = 0;
    virtual std::uint32_t dynamicPropCount() const = 0;
    // By index, without a range check.
    virtual Input* input(std::uint32_t i) = 0;
    virtual StaticProperty* staticProp(std::uint32_t i) = 0;
    virtual DynamicProperty* dynamicProp(std::uint32_t i) = 0;
    virtual void onFileHook();
    virtual void staticPropChanged(StaticProperty* property);
    // Calls dynamicPropChanged by default.
    virtual void dynamicPropEdited(DynamicProperty* property);
    virtual void dynamicPropChanged(DynamicProperty* property);
    virtual void inputMoved(Node* source, std::uint32_t oldInput, std::uint32_t oldSink,
                            std::uint32_t newInput, std::uint32_t newSink);
    virtual void inputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink);
    virtual StreamType streamType() const = 0;
    // Whether the node may become the source of sink; false for null.
    virtual bool canConnect(Sink* sink) = 0;
    // Makes the node the source of sink; false when refused.
    virtual bool connect(Sink* sink) = 0;
    virtual bool isLink() const;
    // The node a link stands for; null by default.
    virtual Node* linkedNode() const;
    // true only for null by default.
    virtual bool canLink(Node* target) const;
    // true only for null by default, storing nothing.
    virtual bool setLink(Node* target);
    virtual void clearLink();

    // ---- State flags and change stamp. ----

    std::uint8_t stateFlags() const { return flags_; }
    bool hasFlag(StateFlag flag) const { return (flags_ & flag) != 0; }
    bool isInitialised() const { return hasFlag(Initialised); }
    bool isPreloaded() const { return hasFlag(Preloaded); }
    bool hasResources() const { return hasFlag(ResourcesCreated); }
    bool propsChanged() const { return hasFlag(PropsChanged); }
    bool inputsChanged() const { return hasFlag(InputsChanged); }
    bool isEvaluated() const { return hasFlag(Evaluated); }

    std::uint64_t changeStamp() const { return changeStamp_; }
    void setChangeStamp(std::uint64_t stamp) { changeStamp_ = stamp; }

    void setPropsChanged(bool on) { setFlag(PropsChanged, on); }
    void setInputsChanged(bool on) { setFlag(InputsChanged, on); }
    void setEvaluated(bool on) { setFlag(Evaluated, on); }
    // Clears the properties-changed and inputs-changed bits together.
    void clearChanged() { flags_ = std::uint8_t(flags_ & ~(PropsChanged | InputsChanged)); }

    // ---- Change notifications: each stamps the node, sets its changed bit and calls the
    // node's hook. ----

    void notifyStaticPropChanged(StaticProperty* property);
    void notifyDynamicPropEdited(DynamicProperty* property);
    void notifyDynamicPropChanged(DynamicProperty* property);
    void notifyInputMoved(Node* source, std::uint32_t oldInput, std::uint32_t oldSink,
                          std::uint32_t newInput, std::uint32_t newSink);
    // inputMoved with the old and the new position both (input, sink).
    void notifyInputConnected(Node* source, std::uint32_t input, std::uint32_t sink);
    void notifyInputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink);

    // ---- Activation. ----

    // init, once.
    void initOnce();
    // true: preload, once. false: see setActive (false).
    void setPreloaded(bool on);
    // true: preload when not yet preloaded, then createResources, once. false: releases what
    // was made; a node that is only preloaded gets createResources first, so that
    // releaseResources always follows a createResources.
    void setActive(bool on);
    // Removes the empty sinks at the end of every input, down to each input's minimum.
    void trimInputs();

protected:
    // Takes a new change stamp from stampClock.
    void stamp();

private:
    void setFlag(StateFlag flag, bool on) {
        flags_ = std::uint8_t(on ? flags_ | flag : flags_ & ~flag);
    }
    void release();

    std::uint8_t flags_ = 0;
    std::uint64_t changeStamp_;
};

} // namespace Kyed::Effect
