/*
 * Measures rational cubic curve segments by chords. sampleSegment starts a recursion that halves
 * the parameter range until a chord is short enough, and each stored sample holds the end
 * parameter of its piece and the chord length up to it.
 */
#include "effect/core/util/curve_length_table.h"

#include <cmath>

namespace Kyed::Effect::Util {

namespace {

using Point = std::array<float, 3>;

float distance(const Point& a, const Point& b) {
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

std::array<float, 3> CurveLengthTable::pointAt(const Segment& segment, float t) {
    const float* k = segment.coefficients;
    float w[4];
    float sum = 0;
    for (int row = 0; row < 4; ++row) {
        // Horner form: the first four coefficients belong to t cubed, the last four are the
        // constants.
        w[row] = ((k[row] * t + k[4 + row]) * t + k[8 + row]) * t + k[12 + row];
        sum += w[row];
    }
    // A sum of 0 makes the point non-finite, which sample stores as a piece of length 0.
    for (float& component : w)
        component /= sum;
    const float* m = segment.transform;
    return {m[0] * w[0] + m[4] * w[1] + m[8] * w[2] + m[12] * w[3],
            m[1] * w[0] + m[5] * w[1] + m[9] * w[2] + m[13] * w[3],
            m[2] * w[0] + m[6] * w[1] + m[10] * w[2] + m[14] * w[3]};
}

void CurveLengthTable::sampleSegment(std::uint16_t segment, float t0, float t1, float maxStep) {
    if (segment >= segments.size())
        return;
    sample(segments[segment], segment, t0, t1, maxStep, 0);
}

void CurveLengthTable::sample(const Segment& segment, std::uint16_t index, float t0, float t1,
                              float maxStep, int depth) {
    const float chord = distance(pointAt(segment, t0), pointAt(segment, t1));
    if (!std::isfinite(chord)) {
        samples.push_back({index, t1, 0.0f});
        return;
    }
    // The negated comparison also catches a NaN maxStep. Once a limit is reached, the remaining
    // pieces are still stored, only unsplit, so the range stays covered up to its end.
    if (chord < maxStep || !(maxStep > 0.0f) || depth >= maxDepth ||
        samples.size() >= maxSamples) {
        samples.push_back({index, t1, chord});
        return;
    }
    const float middle = t0 + (t1 - t0) * 0.5f;
    // The first half goes first, which keeps the samples in the order of the parameter.
    sample(segment, index, t0, middle, maxStep, depth + 1);
    sample(segment, index, middle, t1, maxStep, depth + 1);
}

void CurveLengthTable::clear() {
    totalLength = 0;
    // Swapping with an empty vector releases the memory, which vector::clear would keep.
    std::vector<Segment>().swap(segments);
    std::vector<Sample>().swap(samples);
}

} // namespace Kyed::Effect::Util
