#!/usr/bin/env bash
# Runs a built player in its build's data folder, where data.ky lies, with the paths of its command
# line meaning what they meant where this script was run: a relative --capture FILE,
# --capture-frames DIR, --watch DIR, --join FILE and the join's parts are made absolute against
# that folder, so that a capture lands there and the player names it where the user finds it.
#
#   scripts/run-player.sh BUILD [PLAYER OPTIONS...]
#
# BUILD is a build folder (build/release): the player is BUILD/player/player and runs in BUILD/data.
# scripts/play.sh runs it after building.
set -euo pipefail

build=${1:?usage: run-player.sh BUILD [PLAYER OPTIONS...]}
shift
here=$PWD
build=$(cd "$build" && pwd)

# A path as typed, made absolute against the folder the command was run in, into $path.
from_here() {
  case $1 in
    /* | '') path=$1 ;;
    *) path=$here/$1 ;;
  esac
}

# The arguments walked as the player reads them (player/linux/options/options.cpp): which ones are
# another option's value decides which of those after --join FILE are its parts.
size='^[[:space:]]*[-+]?[0-9]+x[[:space:]]*[-+]?[0-9]'
args=()
joining=
while (($#)); do
  option=$1
  shift
  args+=("$option")
  value=
  case $option in
    -h | --help) break ;;
    --capture | --capture-frames | --watch)
      if (($#)); then value=path; fi ;;
    --join)
      if (($#)) && [[ -n $1 && $1 != -* ]]; then value=path; joining=1; fi ;;
    -m | --msaa)
      if (($#)) && [[ $1 =~ ^[[:space:]]*[-+]?[0-9] ]]; then value=other; fi ;;
    -w | --window | -f | --fullscreen | -v | --vidmode)
      if (($#)) && [[ $1 =~ $size ]]; then value=other; fi ;;
    --fps | --crf)
      if (($#)) && [[ $1 == [0-9]* ]]; then value=other; fi ;;
    --part | --from | --to)
      if (($#)) && [[ $1 != -* ]]; then value=other; fi ;;
    -*) ;;
    *)
      # A join's part.
      if [[ -n $joining ]]; then from_here "$option"; args[-1]=$path; fi ;;
  esac
  case $value in
    path) from_here "$1"; args+=("$path"); shift ;;
    other) args+=("$1"); shift ;;
  esac
done
args+=("$@")

cd "$build/data"
exec "$build/player/player" ${args[@]+"${args[@]}"}
