#pragma once
// KY_TEST_THREAD_SANITIZER is defined in builds with ThreadSanitizer (GCC's and clang's ways of
// telling it), whose runtime keeps functions of its own that the project's programs replace
// elsewhere, and whose own threads change what a test of the player may ask of it.

#if defined(__SANITIZE_THREAD__)
#define KY_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KY_TEST_THREAD_SANITIZER 1
#endif
#endif
