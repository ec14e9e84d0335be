#pragma once
// "hexfield": a field of lit hexagonal columns on a hexagonal grid, one column per two texels of
// the colour image (sink 0) in each direction. Each column takes its colour from that image and
// its height from the height image (sink 1), not directly: once per frame a GPU pass moves a
// height state, kept in two floating-point maps used in turn, towards the image's heights (a
// critically damped spring whose stiffness is the acceleration, timed by the seconds since the
// field was set up), and a second pass resamples the colour image to one texel per column. All
// columns are drawn by one instanced call of a bank program patched by "patch/hexfield.glsl";
// in the large-hexagon layout a flat frame can surround the field, drawn by the plain bank
// program.
//
// The spring runs on the wall clock the renderer hands each frame (RenderStatics), not on the
// project time: the same project times drawn at another pace show other heights, and a picture
// that must come out alike (a test, a comparison of two builds) gives its frames a wall clock of
// its own.
//
// Props by position: static 0 the layout (0 staggered rectangle, 1 large hexagon), 1 the frame
// width; dynamic 0 and 1 the column shape in colour passes and in depth and variance passes (0
// bevelled, 1 flat-topped, 2 crossed quads with a cap, 3 crossed quads), 2-4 the hexagon's side
// height a, the bevel's rise b and its inset c, 5 the front colour, 6 the colour-map mix, 7 the
// emission, 8 the specular, 9 the shininess, 10 the column height, 11 the acceleration, 12 kept
// but not drawn. Absolute values and clamps apply where the values are used, and a value that is
// not finite counts as its default. Records before version 6 are read in their older layouts.
//
// The field is set up (maps cleared, geometry written, clock restarted) at the first draw, when the
// colour image's size changes the grid, and after a change of the layout, the frame width or the
// column shape. A set-up whose maps fail logs its text and draws nothing until the grid changes.
// Main thread only.

#include "base/timer.h"
#include "effect/core/graph/frame_history.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state_key.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/generators/hex_field_geometry.h"
#include "gfx/shaders/shader_patch.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class HwBuffer;
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;
struct HexFieldMaterial;
struct SceneState;

struct HexFieldNodeSlots {
    enum Inputs : std::uint32_t { images }; // sink 0 the colour image, sink 1 the height image
    enum StaticProps : std::uint32_t { layout, frameWidth };
    enum DynamicProps : std::uint32_t {
        colorShape,
        depthShape,
        sideHeight,  // a
        bevelRise,   // b
        bevelInset,  // c
        frontColor,
        colorMix,
        emission,
        specular,
        shininess,
        columnHeight,
        acceleration,
        unused,
    };
};

namespace Detail {
template <HexFieldNodeSlots::DynamicProps Slot> using HexFieldFloat = FloatPropImpl<SlotTag<Slot>>;
template <HexFieldNodeSlots::DynamicProps Slot> using HexFieldEnum = EnumPropImpl<SlotTag<Slot>>;
} // namespace Detail

using HexFieldNodeBase = NodeImpl<
    SceneSource, InputTypes<Texture2dSink>,
    StaticPropTypes<EnumPropImpl<SlotTag<HexFieldNodeSlots::layout>>,
                    FloatPropImpl<SlotTag<HexFieldNodeSlots::frameWidth>>>,
    DynamicPropTypes<Detail::HexFieldEnum<HexFieldNodeSlots::colorShape>,
                     Detail::HexFieldEnum<HexFieldNodeSlots::depthShape>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::sideHeight>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::bevelRise>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::bevelInset>,
                     ColorPropImpl<SlotTag<HexFieldNodeSlots::frontColor>>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::colorMix>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::emission>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::specular>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::shininess>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::columnHeight>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::acceleration>,
                     Detail::HexFieldFloat<HexFieldNodeSlots::unused>>>;

class HexFieldNode : public HexFieldNodeBase, public FrameHistory {
public:
    static constexpr const char* key = "hexfield";
    using Requirement = Support::And<Support::GlVersion<2, 1, 0>,
                                     Support::GlExtension<Ky::GlExtension::ArbInstancedArrays>,
                                     GlVertexTextureImageUnits<2>>;
    static constexpr std::uint16_t currentVersion = 6;

    HexFieldNode();
    ~HexFieldNode() override;

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    // The heights are stepped once a frame since the field was set up.
    Kind frameHistory() const override { return Kind::drawn; }
    // Versions 6 and later: every prop in order; older ones in their layouts (static 1 keeps its
    // default). A failed stream throws "stream error".
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Loads the two map programs; loading errors propagate.
    void init() override;
    // Drops the geometry, the maps and their frame buffers; the programs stay.
    void releaseResources() override;
    // The layout or the frame width: the next draw sets the field up again.
    void staticPropChanged(StaticProperty* property) override;
    // The column shape (dynamic 2-4): the next draw sets the field up again.
    void dynamicPropChanged(DynamicProperty* property) override;
    // Nothing in the preparation pass (but the program sets are made); otherwise runs the update
    // pass at the first draw of a frame and draws the columns and the frame in the state's
    // model-view, centred on the origin, and leaves the state's matrix as it was.
    void drawScene(SceneState& state) override;

    template <HexFieldNodeSlots::StaticProps Slot> auto& staticSetting() {
        return *typedStaticProp<Slot>();
    }
    template <HexFieldNodeSlots::DynamicProps Slot> auto& setting() {
        return *typedDynamicProp<Slot>();
    }

    // The grid the field is (or will be) set up for.
    const HexField::Grid& grid() const { return grid_; }
    std::int32_t layout() const;
    // The values as drawn: defaults for values that are not finite, clamps and absolute values
    // applied.
    HexField::Shape shape() const;
    float drawnFloat(HexFieldNodeSlots::DynamicProps slot) const;
    // |static 1|, 0 when it is not finite.
    float drawnFrameWidth() const;
    // The maps: the colour map and the height state the last update wrote.
    const std::shared_ptr<Ky::Texture>& colorMap() const { return colorMap_; }
    const std::shared_ptr<Ky::Texture>& heights() const { return heights_[0]; }
    const std::shared_ptr<Ky::HwBuffer>& geometry() const { return geometry_; }
    // How many times the field was set up and updated and its columns drawn, for inspection.
    std::uint64_t setUpCount() const { return setUps_; }
    std::uint64_t updateCount() const { return updates_; }
    std::uint64_t columnDrawCount() const { return columnDraws_; }

private:
    struct MapPrograms;

    Texture2dSource* imageSource(std::uint32_t sink);
    std::shared_ptr<Ky::Texture> imageTexture(std::uint32_t sink);
    // Makes the programs for the state's key current: the ones kept for it, else newly built.
    void usePrograms(const SceneState& state);
    void buildPrograms(const SceneState& state);
    bool setUp();
    void createMaps();
    void buildGeometry();
    void drawField(const std::shared_ptr<Ky::Texture>& colors,
                   const std::shared_ptr<Ky::Texture>& heights);
    void drawColumns(SceneState& state, const HexFieldMaterial& material);
    void drawFrame(SceneState& state, const HexFieldMaterial& material);
    HexFieldMaterial material();
    void dropField();

    HexField::Grid grid_;
    std::uint64_t instances_ = 0;
    bool setUpFailed_ = false;
    Stopwatch clock_;
    std::shared_ptr<Ky::HwBuffer> geometry_;
    std::shared_ptr<Ky::Texture> colorMap_;
    std::array<std::shared_ptr<Ky::Texture>, 2> heights_;      // [0] written last
    std::shared_ptr<Ky::FrameBuffer> colorFrameBuffer_;
    std::array<std::shared_ptr<Ky::FrameBuffer>, 2> heightFrameBuffers_;
    std::unique_ptr<MapPrograms> maps_;
    Util::ScenePrograms columns_; // patched
    Util::ScenePrograms frame_;   // plain
    SceneStateKey programsKey_;
    // The program sets built for the last few keys, so that a scene whose lights come and go
    // (a spot flashing on the beat) switches between kept sets instead of building them again.
    struct KeptPrograms {
        SceneStateKey key;
        Util::ScenePrograms columns;
        Util::ScenePrograms frame;
    };
    std::array<KeptPrograms, 4> keptPrograms_;
    std::size_t nextKept_ = 0;
    // The columns' patch, read once when the node is made.
    Ky::ShaderPatch patch_;
    std::uint64_t setUps_ = 0;
    std::uint64_t updates_ = 0;
    std::uint64_t columnDraws_ = 0;
};

// "hexfield", listed in no category.
void registerHexFieldNode(NodeRegistry& registry);

} // namespace Kyed::Effect
