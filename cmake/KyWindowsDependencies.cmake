# The Windows build's libraries, all static (scripts/build-windows.sh): zlib from Debian's mingw-w64
# package, the others built from Debian's source packages into KY_WINDOWS_PREFIX under the names
# the host build finds them by. Boost's headers are the host's, through the prefix's link to them.
set(KY_WINDOWS_PREFIX "" CACHE PATH "The Windows build's dependencies (scripts/build-windows.sh)")
if(NOT EXISTS "${KY_WINDOWS_PREFIX}/include/portaudio.h")
  message(FATAL_ERROR "KY_WINDOWS_PREFIX (${KY_WINDOWS_PREFIX}) holds no dependencies: "
                      "scripts/build-windows.sh builds them and configures this build")
endif()
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)

# ky_windows_library(target library [DEPS ...]): the imported target of lib<library>.a in the prefix.
function(ky_windows_library target library)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_library(KY_WINDOWS_LIBRARY_${library} ${library} PATHS ${KY_WINDOWS_PREFIX}/lib NO_DEFAULT_PATH
               REQUIRED)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${KY_WINDOWS_LIBRARY_${library}}
    INTERFACE_INCLUDE_DIRECTORIES ${KY_WINDOWS_PREFIX}/include
    INTERFACE_LINK_LIBRARIES "${ARG_DEPS}")
endfunction()

add_library(Boost::boost INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::boost PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KY_WINDOWS_PREFIX}/include)
ky_windows_library(Boost::iostreams boost_iostreams DEPS Boost::boost ZLIB::ZLIB)
ky_windows_library(PkgConfig::OGG ogg)
ky_windows_library(PkgConfig::SAMPLERATE samplerate)
ky_windows_library(PkgConfig::TREMOR vorbisidec DEPS PkgConfig::OGG)
ky_windows_library(PkgConfig::THEORADEC theoradec DEPS PkgConfig::OGG)
# The Windows multimedia API is PortAudio's one host API here.
ky_windows_library(PkgConfig::PORTAUDIO portaudio DEPS winmm ole32 uuid)
