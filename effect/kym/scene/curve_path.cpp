/*
 * Turns a list of weighted control points into a closed rational B-spline that can be looked up by
 * distance, and builds coordinate frames along it for bending geometry. The rebuild fills a table
 * of segments and length samples that the lookups read, so it has to run before them. A lookup
 * goes from distance to segment and parameter, then to point and derivatives, then to a frame,
 * with other frames as fallback where the wanted one is undefined. The debug drawing walks the
 * same segments.
 */
#include "effect/kym/scene/curve_path.h"

#include "effect/core/graph/node.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/scene/kym_loading.h"
#include "effect/kym/scene/reciprocal_sqrt.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Kyed::Effect {

namespace {

// The uniform cubic B-spline's basis: row 0 multiplies t^3, row 3 multiplies 1; lane j weighs
// point j.
constexpr float basis[4][4] = {{-1.0f / 6, 0.5f, -0.5f, 1.0f / 6},
                               {0.5f, -1.0f, 0.5f, 0.0f},
                               {-0.5f, 0.0f, 0.5f, 0.0f},
                               {1.0f / 6, 2.0f / 3, 1.0f / 6, 0.0f}};

Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vector3 operator*(float k, const Vector3& a) {
    return {k * a[0], k * a[1], k * a[2]};
}

float dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v scaled to unit length by the estimate; false when v has no usable length.
bool unitEstimate(const Vector3& v, Vector3& out) {
    const float squared = dot(v, v);
    // The negated comparison refuses NaN along with zero. On failure out keeps its old value,
    // which draw relies on.
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return false;
    out = reciprocalSqrtEstimate(squared) * v;
    return true;
}

bool finiteFrame(const PathFrame& f) {
    return allFinite(f.x) && allFinite(f.y) && allFinite(f.z) && allFinite(f.origin);
}

// The weight counts as a fourth coordinate, so two points at one place with different weights are
// still apart.
float distance4(const Kym::Vector4& a, const Kym::Vector4& b) {
    float sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

} // namespace

Matrix4 PathFrame::matrix() const {
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0,
            origin[0], origin[1], origin[2], 1};
}

// Gives the same result as matrix() times (p, 1).
Vector3 PathFrame::apply(const Vector3& p) const {
    return origin + p[0] * x + p[1] * y + p[2] * z;
}

Vector3 unitUp(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // For a zero result upFrame fails on the zero cross product, and frame goes on to the Frenet
    // frame.
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {x / length, y / length, z / length};
}

void CurvePath::rebuild(const Kym::CurveInstance& curve, float toleranceFactor) {
    const Kym::Curve* record = curve.record();
    if (record == nullptr || record->points.size() < 4)
        return;
    const std::vector<Kym::Vector4>& stored = record->points;
    // Samples store the segment number in 16 bits, so 65536 points, numbered 0 to 65535, are the
    // most that fit.
    const std::size_t n = std::min<std::size_t>(stored.size(), 0x10000);
    const Matrix4 m = curve.matrix();
    std::vector<Kym::Vector4> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Kym::Vector4& p = stored[i];
        for (int r = 0; r < 3; ++r)
            points[i][r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        // The weight isn't a homogeneous coordinate of the stored point, so the placement leaves
        // it alone.
        points[i][3] = p[3];
    }

    table_.segments.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Table::Segment& segment = table_.segments[i];
        for (std::size_t j = 0; j < 4; ++j) {
            // The wrap-around closes the curve: with 6 points, segment 4 uses points 4, 5, 0 and
            // 1.
            const Kym::Vector4& p = points[(i + j) % n];
            segment.transform[4 * j] = p[0];
            segment.transform[4 * j + 1] = p[1];
            segment.transform[4 * j + 2] = p[2];
            segment.transform[4 * j + 3] = 1;
            // With the weight folded into the basis, evaluation can work on plain points and
            // divide by the sum of the weighted basis values.
            for (std::size_t k = 0; k < 4; ++k)
                segment.coefficients[4 * k + j] = basis[k][j] * p[3];
        }
    }

    // The closing chord is measured apart, as the loop below covers only neighbours in the list.
    // Chords of length zero, from repeated points, are passed over because they would make the
    // step zero.
    float shortest = distance4(points[0], points[n - 1]);
    if (shortest == 0.0f)
        shortest = FLT_MAX;
    for (std::size_t i = 1; i < n; ++i) {
        const float chord = distance4(points[i], points[i - 1]);
        if (chord > 0.0f && chord < shortest)
            shortest = chord;
    }
    const float factor = toleranceFactor == 0.0f ? 1.0f : std::fabs(toleranceFactor);
    // The step follows the curve's finest detail: a factor of 0.15 and a shortest chord of 2 give
    // 0.3.
    const float step = factor * shortest;

    table_.samples.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        // This opening sample adds no length, so after the summing it has the same total as the
        // sample before it; locate depends on that at segment borders.
        table_.samples.push_back({index, 0.0f, 0.0f});
        table_.sampleSegment(index, 0.0f, 1.0f, step);
    }
    // Has to precede the summing, since a running total is a distance only when the samples follow
    // the path.
    std::stable_sort(table_.samples.begin(), table_.samples.end(),
                     [](const Table::Sample& a, const Table::Sample& b) {
                         return a.segment != b.segment ? a.segment < b.segment : a.t < b.t;
                     });
    // Kept in double so that many short pieces don't lose their share to float rounding.
    double sum = 0;
    for (Table::Sample& sample : table_.samples) {
        sum += sample.length;
        sample.length = static_cast<float>(sum);
    }
    table_.totalLength = static_cast<float>(sum);
}

void CurvePath::locate(float s, std::size_t& segment, float& t) const {
    const float length = table_.totalLength;
    // Distances wrap around the closed path: with length 10, -3 becomes 7 and 23 becomes 3. For
    // -10 this line gives 10, which the second fmod turns into 0.
    if (s < 0.0f)
        s = length - std::fmod(-s, length);
    s = std::fmod(s, length);
    const std::vector<Table::Sample>& samples = table_.samples;
    std::size_t lo = 0;
    std::size_t hi = samples.size() - 1;
    // Finds the last sample whose total isn't above s. At a segment border that is the next
    // segment's opening sample, so t is not interpolated between samples of two segments.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (s >= samples[mid].length)
            lo = mid;
        else
            hi = mid;
    }
    segment = samples[lo].segment;
    t = samples[lo].t;
    // Linear between the two samples: with t 0.25 at length 2 and t 0.5 at length 4, s = 3 gives
    // 0.375. Equal lengths would divide by zero.
    if (samples[lo].length != samples[hi].length)
        t += (samples[hi].t - samples[lo].t) * (s - samples[lo].length) /
             (samples[hi].length - samples[lo].length);
}

CurvePath::Derivatives CurvePath::derivatives(std::size_t index, float t) const {
    const Table::Segment& segment = table_.segments[index];
    const float* k = segment.coefficients;
    const float* m = segment.transform;
    // The weights h, h' and h'' lane by lane, their sums, and the weighted points N, N', N''.
    float sum[3] = {0, 0, 0};
    Vector3 n[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int j = 0; j < 4; ++j) {
        const float k0 = k[j], k1 = k[4 + j], k2 = k[8 + j], k3 = k[12 + j];
        const float h[3] = {((k0 * t + k1) * t + k2) * t + k3, (3 * k0 * t + 2 * k1) * t + k2,
                            6 * k0 * t + 2 * k1};
        const Vector3 point = {m[4 * j], m[4 * j + 1], m[4 * j + 2]};
        for (int d = 0; d < 3; ++d) {
            sum[d] += h[d];
            n[d] = n[d] + h[d] * point;
        }
    }
    // p = N / S, p' = (N' - S' p) / S, p'' = (N'' - 2 S' p' - S'' p) / S.
    Derivatives result;
    // Each result feeds the next, so the order is fixed. With equal weights the sums' derivatives
    // vanish and only the division remains. The derivatives are by t, not by distance, so first
    // has no unit length.
    result.point = (1.0f / sum[0]) * n[0];
    result.first = (1.0f / sum[0]) * (n[1] - sum[1] * result.point);
    result.second =
        (1.0f / sum[0]) * (n[2] - (2 * sum[1]) * result.first - sum[2] * result.point);
    return result;
}

Vector3 CurvePath::pointAt(float s) const {
    std::size_t segment = 0;
    float t = 0;
    locate(s, segment, t);
    return Table::pointAt(table_.segments[segment], t);
}

CurvePath::Derivatives CurvePath::derivativesAt(float s, Vector3& point) const {
    std::size_t segment = 0;
    float t = 0;
    locate(s, segment, t);
    point = Table::pointAt(table_.segments[segment], t);
    return derivatives(segment, t);
}

CurvePath::Lookup CurvePath::tangentAt(float s) const {
    Lookup result{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Derivatives d = derivativesAt(s, result.point);
    result.tangent = reciprocalSqrtEstimate(dot(d.first, d.first)) * d.first;
    return result;
}

CurvePath::Lookup CurvePath::frenetAt(float s) const {
    Lookup result{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Derivatives d = derivativesAt(s, result.point);
    const float speedSquared = dot(d.first, d.first);
    result.tangent = (1.0f / std::sqrt(speedSquared)) * d.first;
    // This is the part of the second derivative across the tangent, times the squared speed, which
    // avoids a division. First (2, 0, 0) and second (3, 1, 0) give (0, 4, 0).
    const Vector3 normal = speedSquared * d.second - dot(d.first, d.second) * d.first;
    result.normal = reciprocalSqrtEstimate(dot(normal, normal)) * normal;
    return result;
}

bool CurvePath::upFrame(const Vector3& point, const Vector3& direction, float z,
                        const Vector3& up, PathFrame& out) const {
    if (!allFinite(direction) || !allFinite(point))
        return false;
    Vector3 x;
    if (!unitEstimate(cross(up, direction), x))
        return false;
    // Up along the direction leaves a cross product of rounding noise.
    if (dot(cross(up, direction), cross(up, direction)) < 1e-12f * dot(direction, direction))
        return false;
    // Since x is up cross direction, y completes a right-handed frame and leans to the side of up.
    out.x = x;
    out.y = cross(direction, x);
    out.z = direction;
    // Cancels the vertex's own z, which has already been spent as distance: with z = 5, the vertex
    // (1, 0, 5) lands at point + x.
    out.origin = point - z * direction;
    return finiteFrame(out);
}

bool CurvePath::frenetFrame(float s, float z, PathFrame& out) const {
    const Lookup at = frenetAt(s);
    out.x = at.normal;
    out.y = cross(at.tangent, at.normal);
    out.z = at.tangent;
    out.origin = at.point - z * at.tangent;
    // On a straight stretch the normal vanishes and y with it. A sound frame has a squared length
    // near 1, so 0.5 leaves room for the estimate's error.
    return finiteFrame(out) && dot(out.y, out.y) > 0.5f;
}

PathFrame CurvePath::frame(PathFrameMode mode, float s, float s2, float z,
                           const Vector3& up) const {
    PathFrame result;
    if (mode == PathFrameMode::upVector) {
        const Lookup at = tangentAt(s);
        if (upFrame(at.point, at.tangent, z, up, result))
            return result;
    } else if (mode == PathFrameMode::chord) {
        const Vector3 from = pointAt(s);
        Vector3 chord;
        if (unitEstimate(pointAt(s2) - from, chord) && upFrame(from, chord, z, up, result))
            return result;
    }
    // Reached in Frenet mode, and also when the up vector or chord gave no frame, for instance
    // with up parallel to the path.
    if (frenetFrame(s, z, result))
        return result;
    // The coordinate axes about the point (about the origin when even the point is lost).
    Vector3 point = pointAt(s);
    if (!allFinite(point))
        point = {0, 0, z};
    // With the point replaced by (0, 0, z) the origin becomes zero, so the frame is the identity
    // and the vertex stays where it was.
    result = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {point[0], point[1], point[2] - z}};
    return result;
}

void CurvePath::draw(const SceneState& state, const Kym::CurveInstance& curve, PathFrameMode mode,
                     const Vector3& up) const {
    if ((state.mode & SceneState::InitPass) != 0 || curve.record() == nullptr ||
        curve.record()->points.size() < 4 || table_.segments.empty())
        return;
    const bool lighting = glStateCache.isLightingEnabled();
    const bool depthTest = glStateCache.isDepthTestEnabled();
    float color[4];
    std::copy(glStateCache.color, glStateCache.color + 4, color);
    // Lighting would tint the line and the depth test would hide it inside the model. Both, and
    // the colour, are put back at the end.
    glStateCache.setLightingEnabled(false);
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setColor4f(1, 0, 0, 1);
    Vector3 unitUpVector = {0, 0, 0};
    unitEstimate(up, unitUpVector);
    for (std::size_t i = 0; i < table_.segments.size(); ++i) {
        const Table::Segment& segment = table_.segments[i];
        glBegin(GL_LINE_STRIP);
        for (float t = 0; t < 1.0f; t += 0.1f) {
            const Vector3 p = Table::pointAt(segment, t);
            glVertex4f(p[0], p[1], p[2], 1);
        }
        // Drawn separately because the loop stops short of 1, which would leave a gap before the
        // next segment.
        const Vector3 end = Table::pointAt(segment, 1.0f);
        glVertex4f(end[0], end[1], end[2], 1);
        glEnd();
        glBegin(GL_LINES);
        for (float t = 0; t < 1.0f; t += 0.1f) {
            const Derivatives d = derivatives(i, t);
            Vector3 tick;
            if (mode == PathFrameMode::frenet) {
                const float speedSquared = dot(d.first, d.first);
                const Vector3 normal =
                    speedSquared * d.second - dot(d.first, d.second) * d.first;
                tick = reciprocalSqrtEstimate(dot(normal, normal)) * normal;
            } else {
                const Vector3 tangent = reciprocalSqrtEstimate(dot(d.first, d.first)) * d.first;
                tick = cross(tangent, unitUpVector);
            }
            const Vector3 tip = d.point + tick;
            glVertex4f(d.point[0], d.point[1], d.point[2], 1);
            glVertex4f(tip[0], tip[1], tip[2], 1);
        }
        glEnd();
    }
    glStateCache.setColor(color);
    glStateCache.setDepthTestEnabled(depthTest);
    glStateCache.setLightingEnabled(lighting);
}

void reloadCurve(Node& node, const CurveSettings& settings, Kym::CurveInstance& curve,
                 CurvePath& path) {
    curve.clear();
    if (const Kym::ScenePtr scene = Kym::loadKymLogged(settings.path)) {
        if (const Kym::Curve* found = scene->findCurve(settings.index, settings.layers)) {
            curve.bind(scene, found);
            // The path is taken from the placement at time 0, so this must come between binding
            // and rebuild, which reads the curve's matrix.
            curve.evaluate(0, 0.0);
            path.rebuild(curve, settings.tolerance);
        }
    }
    // Resources made for the former path are made again; a node without any yet is left alone.
    if (node.hasResources()) {
        node.releaseResources();
        node.createResources();
    }
}

} // namespace Kyed::Effect
