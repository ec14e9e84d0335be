#!/usr/bin/env bash
# scripts/run-player.sh (what scripts/play.sh runs after building), run from a folder of the user's
# own: the player runs in the build's data folder, and each path the user typed relative to their
# folder (--capture, --capture-frames, --watch, --join and the join's parts) reaches it made
# absolute against that folder; every other argument reaches it as typed. The player is a stand-in
# that writes down its working directory and its arguments.
#
#   run_player_paths_test.sh SCRIPT WORK
set -euo pipefail

script=${1:?}
work=${2:?}
rm -rf "$work"
mkdir -p "$work/build/player" "$work/build/data" "$work/user/folder"
build=$(cd "$work/build" && pwd)
user=$(cd "$work/user/folder" && pwd)
said=$work/said
cat >"$build/player/player" <<STAND_IN
#!/usr/bin/env bash
printf '[%s]\n' "\$PWD" "\$@" >"$said"
STAND_IN
chmod +x "$build/player/player"

failures=0
# check NAME EXPECTED... :: TYPED...: runs the script from the user's folder with the build given
# relatively, as typed there, and the typed arguments; the player must run in the build's data
# folder and get the expected arguments.
check() {
  local name=$1
  shift
  local expected=("$build/data")
  while (($#)) && [[ $1 != :: ]]; do
    expected+=("$1")
    shift
  done
  shift
  rm -f "$said"
  if ! (cd "$user" && "$script" ../../build "$@"); then
    echo "FAIL $name: the script failed"
    failures=$((failures + 1))
    return
  fi
  local got want
  got=$(cat "$said")
  want=$(printf '[%s]\n' "${expected[@]}")
  if [[ $got != "$want" ]]; then
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$name" "$want" "$got"
    failures=$((failures + 1))
  fi
}

check "a relative capture" --capture "$user/rel-sample.mp4" --from 10 --to 11 \
  :: --capture rel-sample.mp4 --from 10 --to 11
check "a relative watch" -w 1280x720 --watch "$user/production" \
  :: -w 1280x720 --watch production
check "frames in parts, the sizes and numbers as typed" \
  --capture-frames "$user/frames/take" --part 2/4 -f 640x360 -m 8 --fps 30 \
  :: --capture-frames frames/take --part 2/4 -f 640x360 -m 8 --fps 30
check "a join and its parts, around the options between them" \
  --join "$user/sample.mp4" "$user/sample.mp4.1of2.mkv" -w 640x360 "$user/sample.mp4.2of2.mkv" \
  --overwrite "$user/../other.mkv" \
  :: --join sample.mp4 sample.mp4.1of2.mkv -w 640x360 sample.mp4.2of2.mkv --overwrite ../other.mkv
check "absolute paths and names with spaces" --capture /tmp/take.mp4 --watch "$user/my production" \
  :: --capture /tmp/take.mp4 --watch "my production"
check "an empty path stays empty, for the player to refuse" --capture "" :: --capture ""
check "an option whose value is missing" --watch :: --watch
check "a join without its file takes no part" --join --from 2 part.mkv :: --join --from 2 part.mkv
check "nothing changed after --help" --help --capture x.mp4 :: --help --capture x.mp4
check "no arguments" ::

if ((failures)); then
  echo "$failures of the cases failed"
  exit 1
fi
echo "every case passed"
