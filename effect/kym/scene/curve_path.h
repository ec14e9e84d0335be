#pragma once
// CurvePath: the closed path that the path-bending model nodes lay geometry along. The control
// points of a scene's curve, placed by the curve object's transform, form a closed rational
// uniform cubic B-spline of one segment per point; an arc-length table (the core's
// CurveLengthTable, one sampler for every curve user) turns a distance along the path into a
// segment parameter, so that a point, a unit tangent, a principal normal and a local frame can be
// asked for any distance, wrapped round the closed path.
//
// A frame maps a model-space point (x, y, z) to O + x X + y Y + z Z: the point lands on the path
// at the distance s its z gave, moved by x and y across the path. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/util/curve_length_table.h"
#include "effect/kym/scene/object_ref.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kyed::Effect {

class Node;
struct SceneState;

// The axes and origin of a path frame; as a matrix its columns are (X, 0), (Y, 0), (Z, 0), (O, 1).
struct PathFrame {
    Vector3 x, y, z, origin;

    Matrix4 matrix() const;
    // The frame applied to the point (x, y, z).
    Vector3 apply(const Vector3& point) const;
};

// How the frame's axes are chosen: 0 from the curve's own bending (Frenet), 1 about an up vector,
// 2 about an up vector and the chord to a second distance.
enum class PathFrameMode : std::int32_t { frenet = 0, upVector = 1, chord = 2 };

class CurvePath {
public:
    using Table = Util::CurveLengthTable;

    struct Lookup {
        Vector3 point;
        Vector3 tangent; // unit length
        Vector3 normal;  // unit length (frenetAt only)
    };

    // Rebuilds the segments, the table and the length from the bound curve placed by the
    // reference's current transform; a reference without a curve, or a curve of fewer than 4
    // points, keeps the path as it was. The step of the table is |toleranceFactor| (0 counting as
    // 1) times the shortest positive four-component distance between neighbouring points.
    void rebuild(const Kym::CurveInstance& curve, float toleranceFactor);

    // The path after at least one rebuild; a length of 0 until then.
    float length() const { return table_.totalLength; }
    const std::vector<Table::Segment>& segments() const { return table_.segments; }
    const std::vector<Table::Sample>& samples() const { return table_.samples; }

    // At the distance s, wrapped into [0, length). Only for a path of positive length.
    Vector3 pointAt(float s) const;
    // The tangent scaled by the reciprocal-square-root estimate.
    Lookup tangentAt(float s) const;
    // The tangent scaled exactly, the principal normal by the estimate.
    Lookup frenetAt(float s) const;

    // The frame for a point of model-space z at distance s (the chord mode's second distance s2);
    // up is of unit length. A frame that would not be finite or not span space (an up vector of
    // zero length or along the tangent or chord, a segment whose weights sum to 0) falls back to
    // the Frenet frame, and that to the coordinate axes about the point.
    PathFrame frame(PathFrameMode mode, float s, float s2, float z, const Vector3& up) const;

    // The debug drawing in red, unlit and without depth test: each segment as a line strip of 11
    // points, 10 ticks along the normal (Frenet mode) or along tangent x up. Nothing in the
    // preparation pass or without a bound curve of at least 4 points.
    void draw(const SceneState& state, const Kym::CurveInstance& curve, PathFrameMode mode,
              const Vector3& up) const;

private:
    struct Derivatives {
        Vector3 point, first, second;
    };
    // The sample index and the segment parameter at s.
    void locate(float s, std::size_t& segment, float& t) const;
    Derivatives derivatives(std::size_t segment, float t) const;
    // At the distance s; point is the table's point there.
    Derivatives derivativesAt(float s, Vector3& point) const;
    bool upFrame(const Vector3& point, const Vector3& direction, float z, const Vector3& up,
                 PathFrame& out) const;
    bool frenetFrame(float s, float z, PathFrame& out) const;

    Table table_;
};

// The model nodes' curve props, read when a node reloads its curve.
struct CurveSettings {
    const std::string& path;
    std::uint32_t layers;
    std::int32_t index;
    float tolerance;
};

// Binds the curve to the settings' curve (cleared first; a failing file is logged and leaves it
// unbound), evaluates it at the start of the scene's animation and rebuilds the path; a missing
// curve keeps the path as it was. A node that holds GL resources then releases and creates them
// again, so that what it derives from the path is made anew.
void reloadCurve(Node& node, const CurveSettings& settings, Kym::CurveInstance& curve,
                 CurvePath& path);

// The up vector of unit length (exact square root); (0, 0, 0) for one of zero length.
Vector3 unitUp(float x, float y, float z);

} // namespace Kyed::Effect
