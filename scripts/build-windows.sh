#!/usr/bin/env bash
# Builds the Windows form of the player's libraries and their Windows test program with Debian's
# mingw-w64 cross compilers, for i686 (PE32) and x86-64 (PE32+), and runs the x86-64 test program
# under Wine (Debian's wine64 starts no PE32 program: the i686 build is checked, never run).
#
#   1. installs what it lacks (idempotent);
#   2. builds the build-time tools natively (kyar-pack, make-sample-production, make-icon), the
#      sample production and screen-measures: the cross builds run the tools from there, never under
#      Wine, and the Windows player's runs play the sample and read the screen with screen-measures;
#   3. builds the libraries that Debian packages for the host only from Debian's source packages
#      (fetched by scripts/fetch-debian-sources.sh, which the fuzz build shares) into a cache
#      outside the clone, keyed by the scripts, the toolchain files and the packages' versions, so
#      a second run finds them built;
#   4. builds both architectures through ccache (winplayer.exe for i686; it and the test programs
#      for x86-64), checks that the programs need no DLL but the system's, and runs the x86-64
#      tests with CTest under Wine on a virtual X server: the test program, then winplayer.exe's
#      runs, driven by xdotool and judged by their screenshots and window texts.
#
# Environment: KY_WINDOWS_CACHE (the cache; ~/.cache/kyplayer-windows by default),
# KY_WINDOWS_BUILD_DIR (build/windows), KY_WINDOWS_HOST_BUILD_DIR (the native build that makes the
# tools; build/release-test, the test command's own), KY_TEST_REPORT (a folder where CTest writes
# the tests' timings as windows.xml, for the test command's table; none by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS

# ---- 1. packages
scripts/install-deps.sh g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
  wine wine64 googletest libboost-dev xvfb xauth xz-utils

# ---- 2. the build-time tools, native
host_build=${KY_WINDOWS_HOST_BUILD_DIR:-build/release-test}
[ -f "$host_build/build.ninja" ] ||
  cmake -S . -B "$host_build" -G Ninja -DCMAKE_BUILD_TYPE=Release
# The tools, the sample production that the Windows player's runs play, and their screen reader.
cmake --build "$host_build" --target kyar-pack make-sample-production make-icon screen-measures \
  sample_production
host_build=$(cd "$host_build" && pwd)

# ---- 3. the dependencies, from Debian's source packages
cache=${KY_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kyplayer-windows}
source_packages=(libpng1.6/bookworm libjpeg-turbo libogg libtheora portaudio19 libvorbisidec
                 libsamplerate 'boost1.74:*/libs/iostreams/src/zlib.cpp')
# The host's packages of the same sources (and the toolchain) stand for the versions.
version_packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
                  libpng-dev libjpeg62-turbo-dev libogg-dev libtheora-dev portaudio19-dev
                  libvorbisidec-dev libsamplerate0-dev libboost1.74-dev googletest)
key=$({ cat "$0" scripts/fetch-debian-sources.sh cmake/KyTremorLibrary.cmake \
         cmake/toolchains/mingw-*.cmake; dpkg-query -W "${version_packages[@]}"; } |
      sha256sum | cut -c1-16)
# One place for them whatever the key, so that ccache finds the builds' objects again after a change
# of the key that changed no header.
deps=$cache/deps
architectures=(i686 x86-64)
triple() { echo "${1/-/_}-w64-mingw32"; }

# The upstream sources of the source packages, unpacked into sources/<name> of the work folder (of
# Boost only Iostreams' zlib filter is compiled; the headers are the host's).
fetch_sources() {
  scripts/fetch-debian-sources.sh "$cache" "$work/sources" "${source_packages[@]}"
}

# cmake_dependency arch name source [target] -- cmake-options...: configures and builds one
# dependency's CMake project (only target, when given) in the work folder.
cmake_dependency() {
  local arch=$1 name=$2 source=$3 target=()
  [ "$4" = -- ] || { target=(--target "$4"); shift; }
  shift 4
  mkdir -p "$work/$arch"
  cmake -S "$source" -B "$work/$arch/$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DKY_WINDOWS_PREFIX="$deps/$arch" -DCMAKE_INSTALL_PREFIX="$deps/$arch" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" \
    >"$work/$arch/$name.log" 2>&1 &&
    cmake --build "$work/$arch/$name" "${target[@]}" >>"$work/$arch/$name.log" 2>&1 ||
    { cat "$work/$arch/$name.log"; return 1; }
}

# The libraries without a usable build system for this (Tremor has only autotools, Theora's
# decoder and Boost's zlib filter are a list of files), compiled from one CMake project.
extra_dependencies() {
  local arch=$1 s=$work/sources project=$work/$1/extra-project
  mkdir -p "$project"
  cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(ky_windows_dependencies C CXX)
include($root/cmake/KyTremorLibrary.cmake)
ky_tremor_library(vorbisidec $s/libvorbisidec)
target_include_directories(vorbisidec PRIVATE $deps/$arch/include)
add_library(theoradec STATIC $(printf "$s/libtheora/lib/%s.c " apiwrapper bitpack decapiwrapper \
  decinfo decode dequant fragment huffdec idct info internal quant state))
target_include_directories(theoradec PRIVATE $s/libtheora/include $deps/$arch/include)
add_library(boost_iostreams STATIC $s/boost1.74/libs/iostreams/src/zlib.cpp)
target_include_directories(boost_iostreams PRIVATE $deps/$arch/include)
target_compile_definitions(boost_iostreams PRIVATE BOOST_IOSTREAMS_SOURCE)
install(TARGETS vorbisidec theoradec boost_iostreams DESTINATION lib)
install(FILES $(printf "$s/libvorbisidec/%s " ivorbiscodec.h ivorbisfile.h config_types.h)
        DESTINATION include/tremor)
install(DIRECTORY $s/libtheora/include/theora DESTINATION include FILES_MATCHING PATTERN *.h)
EOF
  cmake_dependency "$arch" extra "$project" --
  install_dependency "$arch" extra
}

# install_dependency arch name: installs a dependency's CMake build into the prefix.
install_dependency() {
  cmake --install "$work/$1/$2" >/dev/null
}

# The dependencies but Ogg, whose headers Tremor and Theora need: each configures and builds on its
# own, so they run at once (a dependency's configuration, one compiler check after another, would
# otherwise leave the second core idle for most of the cold run).
build_dependency() {
  local arch=$1 prefix=$deps/$1
  case $2 in
  samplerate)
    # libsamplerate's library alone, without its tests and examples (which need libsndfile).
    cmake_dependency "$arch" samplerate "$work/sources/libsamplerate" -- -DBUILD_TESTING=OFF \
      -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
    install_dependency "$arch" samplerate ;;
  png)
    cmake_dependency "$arch" png "$work/sources/libpng1.6" -- -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
      -DPNG_EXECUTABLES=OFF
    install_dependency "$arch" png ;;
  jpeg)
    # libjpeg-turbo's library alone, without its programs and SIMD code (which needs nasm).
    cmake_dependency "$arch" jpeg "$work/sources/libjpeg-turbo" jpeg-static -- -DENABLE_SHARED=OFF \
      -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    cp "$work/$arch/jpeg/libjpeg.a" "$prefix/lib/"
    cp "$work/$arch/jpeg/jconfig.h" "$work/sources/libjpeg-turbo/"{jpeglib.h,jmorecfg.h,jerror.h} \
      "$prefix/include/" ;;
  portaudio)
    # PortAudio with the Windows multimedia API alone (its CMake installs nothing on Windows).
    cmake_dependency "$arch" portaudio "$work/sources/portaudio19" portaudio_static -- \
      -DPA_USE_ASIO=OFF -DPA_USE_DS=OFF -DPA_USE_WASAPI=OFF -DPA_USE_WDMKS=OFF \
      -DPA_USE_WDMKS_DEVICE_INFO=OFF
    cp "$work/$arch/portaudio/libportaudio_static.a" "$prefix/lib/libportaudio.a"
    cp "$work/sources/portaudio19/include/portaudio.h" "$prefix/include/" ;;
  googletest)
    cmake_dependency "$arch" googletest /usr/src/googletest -- -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    install_dependency "$arch" googletest ;;
  extra)
    extra_dependencies "$arch" ;;
  esac
}

# build_dependencies arch: every dependency of the architecture's build, the independent ones at
# once. GoogleTest only where test programs are built (x86-64: see below).
build_dependencies() {
  local arch=$1 prefix=$deps/$1 name pids=() status=0
  mkdir -p "$prefix/include" "$prefix/lib"
  # Boost's headers are the host's, through a link: the host's include folder itself would bring
  # glibc's headers into the Windows build.
  ln -sfn /usr/include/boost "$prefix/include/boost"
  cmake_dependency "$arch" ogg "$work/sources/libogg" -- -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
  install_dependency "$arch" ogg
  local names=(samplerate png jpeg portaudio extra)
  [ "$arch" = i686 ] || names+=(googletest)
  for name in "${names[@]}"; do
    build_dependency "$arch" "$name" &
    pids+=($!)
  done
  for name in "${pids[@]}"; do
    wait "$name" || status=1
  done
  return "$status"
}

if [ "$(cat "$deps/key" 2>/dev/null)" != "$key" ]; then
  echo "== Windows: building the dependencies into $deps"
  work=$cache/work
  rm -rf "$work" "$deps"
  fetch_sources
  # Both architectures at once (their folders are apart).
  pids=()
  for arch in "${architectures[@]}"; do
    build_dependencies "$arch" &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  ((status == 0)) || { echo "building the dependencies failed" >&2; exit 1; }
  rm -rf "$work"
  echo "$key" >"$deps/key"
fi

# ---- 4. the cross builds, their DLLs, the tests under Wine
build_root=${KY_WINDOWS_BUILD_DIR:-build/windows}
for arch in "${architectures[@]}"; do
  # The i686 build makes the player alone, without GoogleTest: its test programs could never run
  # here.
  options=(-DBUILD_TESTING=OFF)
  targets=(--target winplayer)
  if [ "$arch" = x86-64 ]; then
    options=(-DBUILD_TESTING=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)")
    targets=()
  fi
  cmake -S . -B "$build_root/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DKY_WINDOWS_PREFIX="$deps/$arch" -DKY_HOST_BUILD_DIR="$host_build" \
    "${options[@]}" >/dev/null
  cmake --build "$build_root/$arch" "${targets[@]}"
done

# A program that needs a DLL the system lacks would not start on a Windows machine: every one it
# imports must be one of Windows' own.
system_dlls='^(kernel32|user32|gdi32|opengl32|glu32|winmm|ole32|oleaut32|advapi32|shell32|comctl32|comdlg32|msvcrt|ws2_32|setupapi)\.dll$'
for arch in "${architectures[@]}"; do
  case $arch in i686) magic=010b format=PE32 ;; *) magic=020b format=PE32+ ;; esac
  programs=$(find "$build_root/$arch" -name '*.exe' -not -path '*/CMakeFiles/*')
  [ -n "$programs" ] || { echo "no Windows program was built for $arch" >&2; exit 1; }
  for program in $programs; do
    headers=$("$(triple "$arch")-objdump" -p "$program")
    grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" ||
      { echo "$program is no $format program" >&2; exit 1; }
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
    [ -n "$dlls" ] || { echo "$program imports no DLL: objdump gave no import table" >&2; exit 1; }
    foreign=$(tr 'A-Z' 'a-z' <<<"$dlls" | grep -Ev "$system_dlls" || true)
    [ -z "$foreign" ] || { echo "$program needs DLLs that Windows lacks: $foreign" >&2; exit 1; }
    echo "$format $program: $(tr '\n' ' ' <<<"$dlls")"
  done
done

# Wine: a prefix of its own in the cache (made once; no Mono or Gecko installers asked for), one
# persistent wineserver for the whole run. Wine's background processes (the server, the services,
# the desktop) start before the tests with their output elsewhere: started by the first test they
# would hold its output pipe open, and CTest would wait for it to close.
export WINEPREFIX=$cache/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Windows: making the Wine prefix"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
xvfb-run -a -s "-screen 0 1280x720x24 -noreset" sh -c '
  wineserver -p >/dev/null 2>&1
  wine wineboot >/dev/null 2>&1
  ctest --test-dir "$1" --output-on-failure -j"$(nproc)" --timeout 300 ${2:+--output-junit "$2"} </dev/null
  status=$?
  wineserver -k
  exit $status' sh "$build_root/x86-64" "${KY_TEST_REPORT:+$KY_TEST_REPORT/windows.xml}"
echo "== Windows: cross builds (i686, x86-64) and the tests under Wine in $((SECONDS - start)) s"
