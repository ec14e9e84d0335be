#pragma once
// Processor features asked at run time, so that code built for the baseline (SSE2 on x86-64) can
// take a wider path where the processor has one. KY_X86_DISPATCH is 1 where the compiler can build
// such paths (GCC and Clang on x86 with SSE2). Header only: the archive format library, which lies
// below every other, uses it too.

#if defined(__SSE2__) && defined(__GNUC__)
#define KY_X86_DISPATCH 1
#endif

namespace Kyen {

#if KY_X86_DISPATCH
// Whether the processor runs AVX2 instructions; asked once.
inline bool hasAvx2() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

} // namespace Kyen
