#!/usr/bin/env bash
# Runs of the Windows player under Wine on the virtual X display of the test command's Windows
# stage, each judged by what the screen and the program's windows showed, not by the exit status
# alone: the windows are found by their captions (a message box without a caption of its own is
# "Error"), their controls' texts are read with window-texts.exe, and the screenshots' colours are
# counted with ImageMagick. Every wait is bounded.
#
#   winplayer_runs.sh <run> <winplayer.exe> <window-texts.exe> <data.ky> <output folder>
#
# Runs: launcher-and-demo, no-audio-device, no-data, srgb-refused, quit.
set -uo pipefail
run=$1 player=$2 reader=$3 data=$4 out=$5/$1
rm -rf "$out"
mkdir -p "$out/play" "$out/home"
cd "$out/play"
SECONDS=0
# The production's title, which captions the launcher and the window.
title=$(head -n 1 "$(dirname "$data")/sample/title.txt")

fail() {
  echo "FAILED ($run): $*"
  [ -f "$out/player.log" ] && sed 's/^/  player: /' "$out/player.log"
  kill "$player_job" 2>/dev/null
  exit 1
}

# The runs give the player a HOME of their own (for ALSA's configuration); Mesa's shader cache stays
# where it is without that, so the programs compiled by earlier runs (and by the Linux player's
# tests) are found again instead of compiled anew in every run.
shader_cache=${MESA_SHADER_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mesa_shader_cache}

# start_player [VAR=value...]: the player in the background, at most 150 s.
start_player() {
  (env MESA_SHADER_CACHE_DIR="$shader_cache" "$@" timeout 150 wine "$player" >"$out/player.log" 2>&1
   echo $? >"$out/status") &
  player_job=$!
}

# wait_window caption seconds: the X id of the window with that caption once it exists (nothing
# when none did in time). Each search is a new one: a search that meets a window going away (of an
# earlier run, say) ends with an X error.
wait_window() {
  local limit=$((SECONDS + $2)) id
  while :; do
    id=$(timeout 10 xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return; }
    ((SECONDS < limit)) || return 0
    sleep 0.3
  done
}

# texts caption: what window-texts reads from the window.
texts() {
  timeout 20 wine "$reader" "$1" 2>/dev/null | tr -d '\r'
}

# press window keys...: keys sent to the window (Wine takes them from the X server).
press() {
  local window=$1
  shift
  timeout 10 xdotool key --window "$window" --delay 50 "$@" 2>/dev/null
}

# wait_exit seconds: the player's exit status once it ended, "running" when it did not in time.
wait_exit() {
  local limit=$((SECONDS + $1))
  while [ ! -f "$out/status" ] && ((SECONDS < limit)); do sleep 0.2; done
  [ -f "$out/status" ] && cat "$out/status" || echo running
  echo "the player's end awaited until $SECONDS s" >&2
}

# shot name: a screenshot, as a PNG file kept for the reader of the test's output.
shot() {
  import -window root "$out/$1.png" 2>/dev/null
}

# frame: a quick screenshot to poll (no compression), every fourth pixel of every fourth row
# kept for counting.
frame() {
  import -window root "$out/frame.ppm" 2>/dev/null &&
    convert "$out/frame.ppm" -sample 25% "$out/sampled.ppm"
}

# count_near colours...: the sampled frame's pixels within about 8 levels of any of the colours
# ("r,g,b").
count_near() {
  local mark="rgb(1,254,3)" # matches turn this colour first, which the screen does not show
  local colour marks=()
  for colour in "$@"; do marks+=(-opaque "rgb($colour)"); done
  convert "$out/sampled.ppm" -fuzz 3% -fill "$mark" "${marks[@]}" -fuzz 0 -fill black \
    +opaque "$mark" -fill white -opaque "$mark" -colorspace gray \
    -format '%[fx:round(mean*w*h)]' info:
}

# mean_light: the sampled frame's mean light, 0-1000.
mean_light() {
  convert "$out/sampled.ppm" -colorspace gray -format '%[fx:round(mean*1000)]' info:
}

# The launcher, found by the production's title, offers what Wine offers: the desktop's mode, 4x
# anti-aliasing (selected) and the given audio device; full screen is ticked.
check_launcher() {
  local device=$1 window
  window=$(wait_window "$title" 60)
  [ -n "$window" ] || fail "no launcher captioned \"$title\""
  shot launcher
  texts "$title" >"$out/launcher.txt"
  grep -q '^window .* class #32770' "$out/launcher.txt" || fail "the window is no dialog"
  for expected in 'entry 0 selected "Don'"'"'t change video mode"' 'entry 1 "1280x720 @0Hz"' \
                  'entry 1 selected "4x"' "entry 0 selected \"$device\"" \
                  'control 1004 Button checked "Fullscreen"' 'control 1 Button "Run!"'; do
    grep -qF "$expected" "$out/launcher.txt" || fail "the launcher lacks $expected: $(cat "$out/launcher.txt")"
  done
  launcher=$window
  echo "launcher read at $SECONDS s"
}

# After "Run!": the loading screen (black with the light progress bar), then the sample's first
# scene (its sky and its coloured strips).
check_loading_then_demo() {
  local i loading_seen=0 demo_seen=0 light bar strips
  for ((i = 1; i <= 300; ++i)); do
    [ -f "$out/status" ] && fail "the player ended while loading (status $(cat "$out/status"))"
    frame
    light=$(mean_light)
    if ((light < 60)); then
      bar=$(count_near 243,243,242)
      if ((bar > 60)); then
        loading_seen=1
        convert "$out/frame.ppm" "$out/loading.png"
      fi
    else
      strips=$(count_near 249,189,120 249,209,120 249,229,120 249,145,145 249,226,145 \
                          145,249,248 206,145,248)
      if ((strips > 25)); then
        demo_seen=1
        convert "$out/frame.ppm" "$out/demo.png"
        break
      fi
    fi
    sleep 0.2
  done
  ((loading_seen)) || fail "no loading screen was seen"
  ((demo_seen)) || fail "the sample's colours were not seen (last frame: mean light $light)"
  echo "loading screen seen, then the demo at $SECONDS s after $i screenshots ($strips of the" \
       "sampled pixels show the first scene's strips)"
}

# A message box ("Error"): its text must hold each given line; Return dismisses it.
check_error_box() {
  local box
  box=$(wait_window Error 60)
  [ -n "$box" ] || fail "no message box"
  shot box
  texts Error >"$out/box.txt"
  local line
  for line in "$@"; do
    grep -qF "$line" "$out/box.txt" || fail "the box does not say \"$line\": $(cat "$out/box.txt")"
  done
  press "$box" Return
}

# run_demo device: the launcher offers device, "Run!" shows the loading screen and then the demo,
# whose window is in $window.
run_demo() {
  cp "$data" data.ky
  start_player HOME="$out/home"
  check_launcher "$1"
  press "$launcher" Return
  check_loading_then_demo
  window=$(wait_window "$title" 10)
  [ -n "$window" ] || fail "no window captioned \"$title\" in play"
}

case $run in
launcher-and-demo)
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$out/home/.asoundrc"
  run_demo "Wine Sound Mapper - Output"
  press "$window" Escape
  status=$(wait_exit 30)
  [ "$status" = 0 ] || fail "Esc ended the player with $status"
  ;;
no-audio-device)
  run_demo "None available"
  # Five times 30 s forward: past the sample's end (132 s), which ends the program.
  press "$window" Prior Prior Prior Prior Prior
  status=$(wait_exit 60)
  [ "$status" = 0 ] || fail "the demo's end gave $status"
  [ -z "$(wait_window "$title" 1)" ] || fail "the window outlived the program"
  ;;
no-data)
  start_player
  check_error_box "Failed to load data.ky"
  status=$(wait_exit 30)
  [ "$status" = 1 ] || fail "no data.ky gave $status"
  ;;
srgb-refused)
  cp "$data" data.ky
  start_player HOME="$out/home" MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_sRGB
  check_launcher "None available"
  press "$launcher" Return
  check_error_box "The OpenGL driver lacks support for EXT_texture_sRGB" \
                  "and EXT_framebuffer_sRGB or emulation thereof."
  status=$(wait_exit 30)
  [ "$status" = 1 ] || fail "the refusal gave $status"
  ;;
quit)
  cp "$data" data.ky
  start_player HOME="$out/home"
  check_launcher "None available"
  # From "Run!", which has the focus, to "Quit", pressed.
  press "$launcher" Tab space
  status=$(wait_exit 30)
  [ "$status" = 0 ] || fail "Quit gave $status"
  [ -z "$(wait_window "$title" 2)" ] || fail "a window remained after Quit"
  ;;
*)
  fail "unknown run"
  ;;
esac
rm -f "$out/frame.ppm" "$out/sampled.ppm"
echo "PASSED ($run)"
