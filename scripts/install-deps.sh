#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, and those given as arguments
# (a script's own, such as the Windows build's).
# Idempotent: packages already installed are skipped, so a second run costs a fraction of a second.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache clang lld libclang-rt-14-dev
  # libraries
  libboost-dev libboost-iostreams-dev libboost-thread-dev libboost-filesystem-dev libboost-system-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libogg-dev libvorbisidec-dev libsamplerate0-dev libtheora-dev
  libsdl2-dev libx11-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # the Windows front end's music output, built and tested natively too
  portaudio19-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth mesa-utils
  # llvm-symbolizer, which names the functions of the sanitizers' stacks (the tests of the block
  # pools under AddressSanitizer read them)
  llvm
  # test fixtures are made at test time by these tools
  vorbis-tools sox imagemagick ffmpeg
  # the player program's tests press keys in its window, and some run it under a window manager
  # whose view of the window they read (xwininfo, xprop) and which they ask to change it (wmctrl)
  xdotool openbox wmctrl x11-utils
  # fonts on the virtual display's default font path, for the player's error box to show and wait
  fonts-urw-base35
  # a capture split into parts runs on these engines, started for real by its tests: a single-node
  # Slurm (its daemons and their authentication) and GNU parallel
  slurm-wlm munge parallel
  "$@"
)

# One query for all (one for each took seconds): it names each package it knows with its state, and
# fails for those it does not know, which are missing too.
declare -A installed=()
while read -r name state; do
  [ "$state" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]-}" ] || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
echo "installing: ${missing[*]}"
"${apt[@]}" update
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
