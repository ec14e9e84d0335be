#pragma once
// The single-precision reciprocal-square-root estimate that the path frames and the tendril
// swing scale their vectors with: the processor's estimate (about 12 bits, no refinement) where
// SSE is present, an exact 1 / sqrt elsewhere, which is at least as accurate. Callers that
// compare results use tolerances, never bits.

#include <cmath>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define KY_RSQRT_ESTIMATE_SSE 1
#endif

namespace Kyed::Effect {

// About 1 / sqrt(x): +infinity for 0, NaN for a negative x.
inline float reciprocalSqrtEstimate(float x) {
#ifdef KY_RSQRT_ESTIMATE_SSE
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

} // namespace Kyed::Effect
