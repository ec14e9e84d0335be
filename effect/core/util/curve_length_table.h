#pragma once
// An arc-length table of cubic curve segments, for the model-scene nodes that lay geometry along
// curves: adaptive samples of each segment's chord lengths, which the nodes sort and sum into
// running lengths.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed::Effect::Util {

struct CurveLengthTable {
    struct Segment {
        // Column-major: the segment's placement.
        float transform[16];
        // Column-major, columns K0 .. K3: the homogeneous point at t is
        // K0 t^3 + K1 t^2 + K2 t + K3.
        float coefficients[16];
    };

    struct Sample {
        std::uint16_t segment;
        float t;
        float length;
    };

    // Halvings of the parameter interval at most: a segment yields at most 2^20 samples, however
    // small the step.
    static constexpr int maxDepth = 20;
    // Once the table holds this many samples no interval is halved any more, so that the table of
    // a damaged curve stays bounded: each pending interval then adds its chord as it is.
    static constexpr std::size_t maxSamples = std::size_t(1) << 20;

    // The point at t: the homogeneous point divided by the sum of its four components, then
    // transformed (its fourth component ignored).
    static std::array<float, 3> pointAt(const Segment& segment, float t);

    // Appends samples of segment i over [t0, t1]: when the chord from the point at t0 to the
    // point at t1 (pointAt) is shorter than maxStep, the sample {i, t1, chord}; otherwise the
    // halves [t0, m] and [m, t1] in turn. A chord that is not finite gives the sample {i, t1, 0};
    // a maxStep that is not positive, a halving past maxDepth, or a table of maxSamples samples
    // gives the sample of the chord as it is. A segment index outside `segments` adds nothing.
    void sampleSegment(std::uint16_t segment, float t0, float t1, float maxStep);

    // Total 0, both arrays emptied and their storage freed.
    void clear();

    std::vector<Segment> segments;
    std::vector<Sample> samples;
    float totalLength = 0;

private:
    void sample(const Segment& segment, std::uint16_t index, float t0, float t1, float maxStep,
                int depth);
};

} // namespace Kyed::Effect::Util
