#pragma once
// KY_ADDRESS_SANITIZER is defined in builds with AddressSanitizer (GCC's and clang's ways of
// telling it), where code that hides memory from it gives it the memory instead.

#if defined(__SANITIZE_ADDRESS__)
#define KY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_ADDRESS_SANITIZER 1
#endif
#endif
