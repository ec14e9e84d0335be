#pragma once
// Matrix operations that take their matrices from a model file, so that a project places its own
// drawing with the cameras and objects animated in a modelling tool:
//
// "matrix.kym.camera" gives the view of one camera of the file through transform and apply, and
// the camera's projection through matrixHook whatever the index (what "aux.matrix" reads); the
// perspective takes the aspect of the viewport cached by glStateCache.
// "matrix.kym.obj" gives the placement of one object of any kind, T(location) x Rz x Ry x Rx x
// S(scale), or with invert on the view from it, Rx(-rx) x Ry(-ry) x Rz(-rz) x T(-location) x
// S(scale), each factor only while its flag is on.
//
// The object is picked by an animatable index among the file's objects on the selected layers
// (wrapping, -1 the last) and its animation is evaluated again at every call: at the time over
// the scene's timeline segment, or over the object's own key range. A node whose file is empty,
// fails to load (the text goes to the log) or has nothing on the layers contributes nothing, and
// so does a matrix that is not finite: m stays as it was and GL is not called.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/kym/scene/indexed_binding.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct KymCameraMatrixNodeSlots {
    enum StaticProps : std::uint32_t { file, layers, ownRange };
    enum DynamicProps : std::uint32_t { time, cameraIndex };
};

class KymCameraMatrixNode
    : public NodeImpl<
          MatrixSource, Detail::EmptyTypes<void>,
          StaticPropTypes<FilePropImpl<SlotTag<KymCameraMatrixNodeSlots::file>>,
                          LayersPropImpl<SlotTag<KymCameraMatrixNodeSlots::layers>>,
                          BoolPropImpl<SlotTag<KymCameraMatrixNodeSlots::ownRange>>>,
          DynamicPropTypes<FloatPropImpl<SlotTag<KymCameraMatrixNodeSlots::time>>,
                           IntPropImpl<SlotTag<KymCameraMatrixNodeSlots::cameraIndex>>>> {
public:
    static constexpr const char* key = "matrix.kym.camera";

    // No file, every layer, the scene's timeline, time 0, camera 0.
    KymCameraMatrixNode();

    const char* label() const override { return "kym.cam"; }
    const char* typeKey() const override { return key; }
    // The file's path (also when empty) and the files of the bound scene.
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    // Any change: loads the file again and binds the camera anew.
    void staticPropChanged(StaticProperty* property) override;
    // m := m x the camera's view.
    void transform(float m[16]) override;
    // m := m x the camera's projection, for every index.
    void matrixHook(std::uint32_t index, float m[16]) override;

    FileProp& file() { return *typedStaticProp<KymCameraMatrixNodeSlots::file>(); }
    LayersProp& layers() { return *typedStaticProp<KymCameraMatrixNodeSlots::layers>(); }
    BoolPropBase& ownRange() { return *typedStaticProp<KymCameraMatrixNodeSlots::ownRange>(); }
    FloatPropBase& time() { return *typedDynamicProp<KymCameraMatrixNodeSlots::time>(); }
    IntPropBase& cameraIndex() {
        return *typedDynamicProp<KymCameraMatrixNodeSlots::cameraIndex>();
    }

    const Kym::CameraInstance& camera() const { return camera_.instance(); }

private:
    // Binds anew when the index changed, then evaluates; whether a camera is bound.
    bool prepare();
    void evaluate();

    Kym::CameraBinding camera_;
};

struct KymObjectMatrixNodeSlots {
    enum StaticProps : std::uint32_t {
        file,
        layers,
        useLocation,
        useRotation,
        useScale,
        invert,   // the view from the object instead of its placement
        ownRange, // time over the object's own key range instead of a timeline segment
    };
    enum DynamicProps : std::uint32_t { time, objectIndex, segment };
};

template <std::uint32_t Slot> using KymObjectMatrixFlag = BoolPropImpl<SlotTag<Slot>>;

class KymObjectMatrixNode
    : public NodeImpl<MatrixSource, Detail::EmptyTypes<void>,
                      StaticPropTypes<FilePropImpl<SlotTag<KymObjectMatrixNodeSlots::file>>,
                                      LayersPropImpl<SlotTag<KymObjectMatrixNodeSlots::layers>>,
                                      KymObjectMatrixFlag<KymObjectMatrixNodeSlots::useLocation>,
                                      KymObjectMatrixFlag<KymObjectMatrixNodeSlots::useRotation>,
                                      KymObjectMatrixFlag<KymObjectMatrixNodeSlots::useScale>,
                                      KymObjectMatrixFlag<KymObjectMatrixNodeSlots::invert>,
                                      KymObjectMatrixFlag<KymObjectMatrixNodeSlots::ownRange>>,
                      DynamicPropTypes<FloatPropImpl<SlotTag<KymObjectMatrixNodeSlots::time>>,
                                       IntPropImpl<SlotTag<KymObjectMatrixNodeSlots::objectIndex>>,
                                       IntPropImpl<SlotTag<KymObjectMatrixNodeSlots::segment>>>> {
public:
    static constexpr const char* key = "matrix.kym.obj";
    static constexpr const char* olderKeys[] = {"matrix-op-kym"};
    static constexpr std::uint16_t version = 4;

    // No file, every layer, location and rotation on, scale, invert and own range off, time 0,
    // object 0, segment 0.
    KymObjectMatrixNode();

    const char* label() const override { return "kym.obj"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return version; }
    // Older records: file and layers; from version 1 the three factor flags, from 2 invert, from
    // 3 own range; then the time and the index. The segment came with version 4.
    void readProps(DemoReader& reader, std::uint16_t storedVersion) override;
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    // The file or the layers (or none): loads again and binds anew; own range: evaluates again;
    // the factor flags are read at every call.
    void staticPropChanged(StaticProperty* property) override;
    // glTranslatef, glRotatef about z, y, x and glScalef (inverted: glRotatef about -x, -y, -z,
    // glTranslatef(-location), glScalef), each factor only while its flag is on.
    void apply() override;
    // m := m x the same matrix.
    void transform(float m[16]) override;

    FileProp& file() { return *typedStaticProp<KymObjectMatrixNodeSlots::file>(); }
    LayersProp& layers() { return *typedStaticProp<KymObjectMatrixNodeSlots::layers>(); }
    template <std::uint32_t Slot> BoolPropBase& flag() { return *typedStaticProp<Slot>(); }
    FloatPropBase& time() { return *typedDynamicProp<KymObjectMatrixNodeSlots::time>(); }
    IntPropBase& objectIndex() {
        return *typedDynamicProp<KymObjectMatrixNodeSlots::objectIndex>();
    }
    IntPropBase& segment() { return *typedDynamicProp<KymObjectMatrixNodeSlots::segment>(); }

    const Kym::ObjectRef& object() const { return object_.instance(); }

private:
    bool prepare();
    void evaluate();

    Kym::ObjectBinding object_;
};

// Registers "matrix.kym.camera" and lists it in the unnamed category.
void registerKymCameraMatrixNode(NodeRegistry& registry);
// Registers "matrix-op-kym", then "matrix.kym.obj", which it lists in the unnamed category.
void registerKymObjectMatrixNode(NodeRegistry& registry);

} // namespace Kyed::Effect
