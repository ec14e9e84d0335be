/*
 * Tests whether a box or a set of points may touch the clip volume of a matrix. Both tests have
 * insidePlanes turn each corner into six flags and OR them together until all six are set; a flag
 * still clear at the end means that every corner lies outside that plane. The SSE and the scalar
 * insidePlanes must keep the same bit layout.
 */
#include "effect/core/util/clip_volume.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define KY_CLIP_VOLUME_SSE 1
#endif

namespace Kyed::Effect::Util {

namespace {

// Bits 0-2: the corner lies inside clip.axis <= clip.w for x, y, z; bits 3-5: inside
// -clip.w <= clip.axis.
constexpr unsigned allPlanes = 0x3F;

#if KY_CLIP_VOLUME_SSE

unsigned insidePlanes(const float m[16], const float corner[4]) {
    __m128 clip = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(corner[0]));
    clip = _mm_add_ps(clip, _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(corner[1])));
    clip = _mm_add_ps(clip, _mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(corner[2])));
    clip = _mm_add_ps(clip, _mm_mul_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(corner[3])));
    const __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 minusW = _mm_sub_ps(_mm_setzero_ps(), w);
    // The mask drops the w lane: w <= w holds there, and its bit 3 would pass for the lower x
    // flag. In the next line a w bit would land on bit 6, and the result could no longer equal
    // allPlanes.
    const unsigned upper = unsigned(_mm_movemask_ps(_mm_cmple_ps(clip, w))) & 7u;
    const unsigned lower = unsigned(_mm_movemask_ps(_mm_cmple_ps(minusW, clip))) & 7u;
    return upper | (lower << 3);
}

#else

unsigned insidePlanes(const float m[16], const float corner[4]) {
    float clip[4];
    for (int row = 0; row < 4; ++row) {
        clip[row] = m[row] * corner[0] + m[4 + row] * corner[1] + m[8 + row] * corner[2] +
                    m[12 + row] * corner[3];
    }
    unsigned flags = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (clip[axis] <= clip[3])
            flags |= 1u << axis;
        if (-clip[3] <= clip[axis])
            flags |= 8u << axis;
    }
    return flags;
}

#endif

} // namespace

bool boxInClipVolume(const float low[4], const float high[4], const float m[16]) {
    // Per corner: whether x, y and z-with-w come from high; the order finds typical visible
    // boxes early.
    static const bool fromHigh[8][3] = {
        {false, false, false}, {true, true, true},   {false, false, true}, {true, true, false},
        {false, true, true},   {true, false, false}, {false, true, false}, {true, false, true},
    };
    unsigned inside = 0;
    for (const auto& choice : fromHigh) {
        const float corner[4] = {
            choice[0] ? high[0] : low[0],
            choice[1] ? high[1] : low[1],
            choice[2] ? high[2] : low[2],
            choice[2] ? high[3] : low[3],
        };
        // The corners need not be inside themselves. With an identity matrix, x = -2 gives 0x37
        // and x = 2 gives 0x3E (y = z = 0, w = 1); together they make 0x3F, so the box spanning
        // the volume counts as visible.
        inside |= insidePlanes(m, corner);
        if (inside == allPlanes)
            return true;
    }
    return false;
}

bool pointsInClipVolume(const float* points, int count, const float m[16]) {
    unsigned inside = 0;
    // With a count of 0 the loop does not run and the answer is false.
    for (int i = 0; i < count; ++i) {
        const float corner[4] = {points[3 * i], points[3 * i + 1], points[3 * i + 2], 1};
        inside |= insidePlanes(m, corner);
        if (inside == allPlanes)
            return true;
    }
    return false;
}

} // namespace Kyed::Effect::Util
