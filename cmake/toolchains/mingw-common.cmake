# What both Windows toolchains share: Debian's mingw-w64 compilers with POSIX threads (the win32
# thread model lacks std::thread and std::mutex), programs linked statically so that they need no
# DLL beside them, and libraries looked up in the toolchain's own root and in the prefix of the
# dependencies that scripts/build-windows.sh builds (KY_WINDOWS_PREFIX), never on the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KY_MINGW_PROCESSOR})
set(KY_MINGW_TRIPLE ${KY_MINGW_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER ${KY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KY_MINGW_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Release builds at -O2, the level Debian builds its packages with: -O3 makes the two cross builds
# an eighth slower. Set as the cache entries themselves: GCC's compiler module appends its own
# "-O3 -DNDEBUG" to the _INIT values, and the later -O3 would win.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the C compiler in Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the C++ compiler in Release builds")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KY_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${KY_MINGW_TRIPLE} ${KY_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
