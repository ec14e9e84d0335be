#pragma once
// Processor features asked at run time, so that code built for the baseline (SSE2 on x86-64) can
// take a wider path where the processor has one. KY_X86_DISPATCH is 1 where the compiler can build
// such paths (GCC and Clang on x86 with SSE2). Header only: the archive format library, which lies
// below every other, uses it too.

#if defined(__SSE2__) && defined(__GNUC__)
#define KY_X86_DISPATCH 1
// AVX-512 paths stay out of Windows builds: GCC there does not align the stack for the 64-byte
// registers that a function may spill.
#if !defined(_WIN32)
#define KY_X86_AVX512_DISPATCH 1
#endif
#endif

namespace Kyen {

#if KY_X86_DISPATCH
// Whether the processor runs AVX2 instructions; asked once.
inline bool hasAvx2() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

#if KY_X86_AVX512_DISPATCH
// Whether the processor runs AVX-512 byte and word instructions and the byte permutes (VBMI),
// with the operating system saving their registers; asked once.
inline bool hasAvx512Vbmi() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}
#endif

} // namespace Kyen
