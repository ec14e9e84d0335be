# 32-bit Windows (PE32) with Debian's mingw-w64: see mingw-common.cmake.
set(KY_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
