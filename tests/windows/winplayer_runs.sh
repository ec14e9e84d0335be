#!/usr/bin/env bash
# Runs of the Windows player under Wine on the virtual X display of the test command's Windows
# stage, each judged by what the screen and the program's windows showed, not by the exit status
# alone: the windows are found by their captions (a message box without a caption of its own is
# "Error"), their controls' texts are read with window-texts.exe, and the screenshots' colours are
# counted by screen-measures (the pictures kept for a person are converted by ImageMagick).
#
# Nothing here hangs on a key arriving in time or a screenshot taken at the right moment: every
# step waits for a state the program shows (a window there or gone, a control's text or focus, the
# screen's colours, the program's end), keys go to the window the run follows and go again while
# the old state still shows, and while the program loads it is stopped whenever the screen is read
# and goes on in small steps of its own processor time, so that however slow the reading, the
# loading screen shows in many screenshots. The one limit is the run's: a program that hangs
# fails the run after some minutes.
#
#   winplayer_runs.sh <run> <winplayer.exe> <window-texts.exe> <screen-measures> <data.ky>
#                     <output folder>
#
# Runs: launcher-and-demo, no-audio-device, no-data, srgb-refused, quit.
set -uo pipefail
run=$1 player=$2 reader=$3 measurer=$4 data=$5 out=$6/$1
rm -rf "$out"
mkdir -p "$out/play" "$out/home"
cd "$out/play" || exit 1
SECONDS=0
# Only a program that hangs takes the run this long (an idle machine needs about half a minute).
run_limit=360
# The production's title, which captions the launcher and the window.
title=$(head -n 1 "$(dirname "$data")/sample/title.txt")
# The player's process, once a window of it showed (see check_launcher).
player_pid=

fail() {
  echo "FAILED ($run): $*"
  [ -f "$out/player.log" ] && sed 's/^/  player: /' "$out/player.log"
  describe_player
  end_player
  exit 1
}

# What the player was doing when the run failed: the screen's last measures, whether it used the
# processor over two seconds, and each thread's state and where the kernel holds it.
describe_player() {
  [ -f "$out/frame.ppm" ] && convert "$out/frame.ppm" "$out/last.png" 2>/dev/null &&
    echo "  the last screenshot (last.png): mean light $light, bar $bar, strips $strips"
  [ -n "$player_pid" ] && [ -d "/proc/$player_pid" ] || return 0
  thaw
  local before task
  cpu_ticks && before=$ticks && sleep 2 && cpu_ticks &&
    echo "  the player (process $player_pid) used $((ticks - before)) ticks in 2 s"
  for task in /proc/"$player_pid"/task/*; do
    echo "  thread ${task##*/}: $(cut -d' ' -f3 "$task/stat" 2>/dev/null)" \
         "$(cat "$task/wchan" 2>/dev/null) $(tr -d '\n' <"$task/comm" 2>/dev/null)"
  done
}

# The player running on after a failure: let go if stopped, then ended through its timeout, which
# passes the signal on to Wine.
end_player() {
  thaw
  [ -f "$out/timeout.pid" ] && kill "$(cat "$out/timeout.pid")" 2>/dev/null
}

# Never leaves the player stopped, however the run ends.
trap thaw EXIT

# The runs give the player a HOME of their own (for ALSA's configuration); Mesa's shader cache stays
# where it is without that, so the programs compiled by earlier runs (and by the Linux player's
# tests) are found again instead of compiled anew in every run.
shader_cache=${MESA_SHADER_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mesa_shader_cache}

# start_player [VAR=value...]: the player in the background; its exit status lands in status.
# A window of an earlier run's player, still going away, is waited out first: its caption is the
# one this run looks for.
start_player() {
  await "a window of an earlier run stayed" no_window "$title"
  (env MESA_SHADER_CACHE_DIR="$shader_cache" "$@" timeout $((run_limit + 60)) wine "$player" \
     >"$out/player.log" 2>&1 &
   echo $! >"$out/timeout.pid"
   wait $!
   echo $? >"$out/status") </dev/null >/dev/null 2>&1 &
}

ended() {
  [ -f "$out/status" ]
}

# await what condition...: returns once the condition holds, polling it; fails with what when the
# run's limit passes first.
await() {
  local what=$1
  shift
  until "$@"; do
    ((SECONDS < run_limit)) || fail "$what (at $SECONDS s)"
    sleep 0.3
  done
}

# find_window caption: the X id of a window with that caption; nothing when none shows. Each search
# is a new one: a search that meets a window going away (of an earlier run, say) ends with an X
# error.
find_window() {
  timeout 60 xdotool search --name "^$1\$" 2>/dev/null | head -n 1
}

no_window() {
  [ -z "$(find_window "$1")" ]
}

# player_window caption: whether a window with that caption shows, its X id in found. Fails once
# the player has ended without it.
player_window() {
  ended && fail "the player ended (status $(cat "$out/status")) with no window captioned \"$1\""
  found=$(find_window "$1")
  [ -n "$found" ]
}

# closed id: whether the X window id is gone (xwininfo ends with 1 for a window that does not
# exist, with another status when it could not ask), or the player has ended.
closed() {
  ended && return
  timeout 60 xwininfo -id "$1" >/dev/null 2>&1
  [ $? = 1 ]
}

# texts caption: what window-texts reads from the window.
texts() {
  timeout 60 wine "$reader" "$1" 2>/dev/null | tr -d '\r'
}

# texts_shown caption file: the window's texts in the file; true once they are those of a window
# that shows (window-texts marks a hidden one), which has its controls filled. Fails once the
# player has ended.
texts_shown() {
  ended && fail "the player ended (status $(cat "$out/status")) with its window \"$1\" open"
  texts "$1" >"$2"
  grep -q '^window ' "$2" && ! grep -q '^window .* hidden$' "$2"
}

# press window keys...: the keys sent to the window (Wine takes them from the X server), then
# released on the display: a key that takes its window away can end xdotool with an X error
# before its release, and a key left held would repeat into whatever has the focus later.
press() {
  local window=$1
  shift
  timeout 60 xdotool key --window "$window" --delay 50 "$@" 2>/dev/null
  timeout 60 xdotool keyup "$@" 2>/dev/null
}

# press_until what window keys... -- condition...: presses the keys in the window until the
# condition holds, polling it for five seconds after each press and pressing again while it does
# not hold: on a loaded machine a key may reach a window before it takes keys. Only for keys that
# do no harm when they arrive twice. Fails with what when the run's limit passes first.
press_until() {
  local what=$1 window=$2 keys=() next presses=0
  shift 2
  while [ "$1" != -- ]; do
    keys+=("$1")
    shift
  done
  shift
  while :; do
    press "$window" "${keys[@]}"
    ((++presses))
    next=$((SECONDS + 5))
    while ((SECONDS < next)); do
      "$@" && { echo "${keys[*]} pressed $presses times, done at $SECONDS s"; return; }
      ((SECONDS < run_limit)) || fail "$what (at $SECONDS s)"
      sleep 0.3
    done
  done
}

# freeze, thaw: the player stopped and let go on (SIGSTOP, SIGCONT). What reaches it meanwhile
# (keys, the X server's events) waits for it, and the screen keeps its last frame.
freeze() {
  [ -n "$player_pid" ] && kill -STOP "$player_pid" 2>/dev/null
}
thaw() {
  [ -n "$player_pid" ] && kill -CONT "$player_pid" 2>/dev/null
  return 0
}

# cpu_ticks: the processor time that the player's threads have used so far, in clock ticks
# (hundredths of a second), in ticks; false once the player is gone. /proc's stat line holds it in
# its 14th (user) and 15th (system) fields, the 12th and 13th after the program's name.
cpu_ticks() {
  local stat fields
  read -r stat 2>/dev/null <"/proc/$player_pid/stat" || return 1
  read -r -a fields <<<"${stat##*) }"
  ticks=$((fields[11] + fields[12]))
}

# drawing_ticks: the processor time that the player's drawing threads (its main thread, which runs
# the window and GL, and the GL driver's llvmpipe threads) have used so far, in ticks; false once
# the player is gone. The sound output's threads (Wine's and PortAudio's) feed the device on while the
# demo is paused, with a share of a core that is no drawing and that grows with the clock, so that
# on a loaded machine it came near what a spin of the script's own time allows.
drawing_ticks() {
  local task comm stat fields sum=0
  [ -d "/proc/$player_pid" ] || return 1
  for task in /proc/"$player_pid"/task/*; do
    read -r comm 2>/dev/null <"$task/comm" || continue
    [ "${task##*/}" = "$player_pid" ] || [[ $comm == llvmpipe-* ]] || continue
    read -r stat 2>/dev/null <"$task/stat" || continue
    read -r -a fields <<<"${stat##*) }"
    sum=$((sum + fields[11] + fields[12]))
  done
  ticks=$sum
}

# step ticks: the stopped player let go on until it has used that many more ticks of processor
# time, and stopped again. A step is measured in the player's own time, not the clock's: on a
# loaded machine it takes longer but gets as far. It also ends after half a second in which the
# player used less (it then waits for something else, such as the X server).
step() {
  local polls=0 until
  cpu_ticks || return
  until=$((ticks + $1))
  thaw
  while cpu_ticks && ((ticks < until && polls++ < 50)); do sleep 0.01; done
  freeze
}

# The colours that a screenshot's pixels are counted by (see screen-measures): the loading bar's
# fill, and the strips of the sample's first scenes.
bar_colours=243,243,242
strip_colours=249,189,120/249,209,120/249,229,120/249,145,145/249,226,145/145,249,248/206,145,248
light=0 bar=0 strips=0 shot=

# look: a screenshot in frame.ppm, read by screen-measures: its mean light (0-1000) in light, and
# of every fourth pixel of every fourth row, the loading bar's in bar and the strips' in strips.
# False when no screenshot could be taken.
look() {
  local seen
  seen=$(timeout 60 "$measurer" "$out/frame.ppm" "$bar_colours" "$strip_colours" 2>/dev/null |
         tr '\n' ' ')
  read -r light bar strips <<<"$seen"
  [ -n "$strips" ]
}

# painted: whether a screenshot (in frame.ppm) shows something on the black screen: a window that
# has drawn itself.
painted() {
  look && ((light > 0))
}

# The launcher, found by the production's title, offers what Wine offers: the desktop's mode, 4x
# anti-aliasing (selected) and the given audio device; full screen is ticked. Its texts are read
# once window-texts finds it shown (the dialog fills its controls before it shows), the screenshot
# once the screen shows it.
check_launcher() {
  local device=$1
  await "no launcher captioned \"$title\"" player_window "$title"
  launcher=$found
  # The player's process: the one that made the launcher (Wine gives its windows _NET_WM_PID).
  player_pid=$(timeout 60 xdotool getwindowpid "$launcher" 2>/dev/null)
  grep -qa winplayer "/proc/$player_pid/cmdline" 2>/dev/null ||
    fail "the launcher's process ($player_pid) is no winplayer"
  await "the launcher never showed" texts_shown "$title" "$out/launcher.txt"
  grep -q '^window .* class #32770$' "$out/launcher.txt" || fail "the window is no dialog"
  for expected in 'entry 0 selected "Don'"'"'t change video mode"' 'entry 1 "1280x720 @0Hz"' \
                  'entry 1 selected "4x"' "entry 0 selected \"$device\"" \
                  'control 1004 Button checked "Fullscreen"' 'control 1 Button "Run!"'; do
    grep -qF "$expected" "$out/launcher.txt" ||
      fail "the launcher lacks $expected: $(cat "$out/launcher.txt")"
  done
  await "the screen never showed the launcher" painted
  convert "$out/frame.ppm" "$out/launcher.png"
  echo "launcher read at $SECONDS s"
}

# run_launcher: "Run!", the launcher's default button, pressed with Return until the launcher is
# gone.
run_launcher() {
  press_until "the launcher stayed after Return" "$launcher" Return -- closed "$launcher"
}

# After "Run!": the loading screen (black with the light progress bar), then the sample's first
# scenes (their sky and their coloured strips). From the window's showing until the loading screen
# has been seen, the player is stopped while the screen is read and goes on in steps of its own
# processor time in between: 100 ms while the window is still black, 40 ms from the loading
# screen's first frame (the empty bar) on, so that its progress shows in many screenshots however
# slow they are. The demo then plays on its own (its clock does not stop with the program), and it
# is sent 10 s back (Down) when the screenshots show it past the strips' scenes. The strips show from
# about 1.4 s to 24 s of the demo: before, it fades in from black. Its time runs with the clock, so a
# screenshot without them taken 5 s or more after the demo's first picture, or after the last Down,
# shows it past them; one taken sooner may show the fade-in, where Down would only start it again
# (a Down whenever two screenshots in a row lacked the strips kept a fast screen reader sending the
# fade-in back to its start for minutes).
# With demo-only, for a run whose loading screen another run checks, the player is never stopped
# and only the demo's picture must show: the 5 s before a Down start at the loading screen or at the
# demo's light.
check_loading_then_demo() {
  local loading_frames=0 screenshots=0 step_ticks=10 since= stepped=1
  [ "${1-}" = demo-only ] && stepped=
  await "no window captioned \"$title\" after Run!" player_window "$title"
  window=$found
  [ -z "$stepped" ] || freeze
  while :; do
    ended && fail "the player ended (status $(cat "$out/status")) before the demo showed"
    if ((SECONDS >= run_limit)); then
      ((loading_frames)) || fail "no loading screen was seen (at $SECONDS s)"
      fail "the sample's colours were not seen (at $SECONDS s, last frame: mean light $light)"
    fi
    if ! look; then
      if [ -n "$stepped" ]; then step "$step_ticks"; else sleep 0.2; fi
      continue
    fi
    ((++screenshots))
    ((light > 0 && light < 60)) && step_ticks=4
    if ((light < 60 && bar > 60)); then
      ((++loading_frames))
      convert "$out/frame.ppm" "$out/loading.png"
    elif ((light >= 60 && strips > 25)); then
      convert "$out/frame.ppm" "$out/demo.png"
      break
    elif ((loading_frames)) || { [ -z "$stepped" ] && ((light >= 60)); }; then
      # The demo's picture without its strips (the fade-in, or past them).
      [ -n "$since" ] || since=$SECONDS
      if ((SECONDS - since >= 5)); then
        press "$window" Down
        since=$SECONDS
      fi
    fi
    if ((loading_frames)) || [ -z "$stepped" ]; then
      thaw
      sleep 0.2
    else
      step "$step_ticks"
    fi
  done
  thaw
  ((loading_frames)) || [ -z "$stepped" ] || fail "no loading screen was seen"
  echo "the loading screen in $loading_frames screenshots, then the demo at $SECONDS s after" \
       "$screenshots screenshots ($strips of the sampled pixels show the first scenes' strips and" \
       "meters)"
}

# self_ticks: the processor time this script has used so far, in ticks, in mine.
self_ticks() {
  local stat fields
  read -r stat <"/proc/$$/stat"
  read -r -a fields <<<"${stat##*) }"
  mine=$((fields[11] + fields[12]))
}

# still: whether a screenshot equals the one before it, taken half a second earlier or more: a
# playing demo draws a new picture within that, where two screenshots in a row, milliseconds apart,
# could show one frame.
still() {
  local before=$shot
  sleep 0.5
  look || return 1
  shot=$(md5sum <"$out/frame.ppm")
  [ "$shot" = "$before" ]
}

# Paused (space), the demo's picture stands still and the player rests: over a stretch in which
# this script spins for a second of its own processor time (as long as a player drawing frame after
# frame would get on this machine, however loaded), the player's drawing threads take less than a
# tenth of that.
# Space goes again when the picture did not stand still within ten seconds (the key was lost).
check_paused_rest() {
  local before next spin_until
  until still; do
    press "$window" space
    next=$((SECONDS + 10))
    until still || ((SECONDS >= next)); do
      ((SECONDS < run_limit)) || fail "the demo did not stand still after space (at $SECONDS s)"
    done
    ((SECONDS >= next)) || break
  done
  drawing_ticks || fail "the player ended while paused"
  before=$ticks
  self_ticks
  spin_until=$((mine + 100))
  while ((mine < spin_until)); do self_ticks; done
  drawing_ticks || fail "the player ended while paused"
  echo "paused, the player's drawing used $((ticks - before)) ticks while the run spun for 100"
  ((ticks - before < 10)) || fail "paused, the player did not rest ($((ticks - before)) ticks)"
}

# A message box ("Error"): its text must hold each given line; Return dismisses it.
check_error_box() {
  local box line
  await "no message box" player_window Error
  box=$found
  await "the message box never showed" texts_shown Error "$out/box.txt"
  for line in "$@"; do
    grep -qF "$line" "$out/box.txt" || fail "the box does not say \"$line\": $(cat "$out/box.txt")"
  done
  await "the screen never showed the message box" painted
  convert "$out/frame.ppm" "$out/box.png"
  press_until "the message box stayed after Return" "$box" Return -- closed "$box"
}

# exit_status: the player's exit status in status, once it has ended.
exit_status() {
  await "the player did not end" ended
  status=$(cat "$out/status")
  echo "the player's end awaited until $SECONDS s"
}

# run_demo device [demo-only]: the launcher offers device, "Run!" shows the loading screen (unless
# demo-only: see check_loading_then_demo) and then the demo, whose window is in $window.
run_demo() {
  cp "$data" data.ky
  start_player HOME="$out/home"
  check_launcher "$1"
  run_launcher
  check_loading_then_demo "${2-}"
}

case $run in
launcher-and-demo)
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$out/home/.asoundrc"
  run_demo "Wine Sound Mapper - Output"
  check_paused_rest
  press_until "Esc did not end the player" "$window" Escape -- ended
  exit_status
  [ "$status" = 0 ] || fail "Esc ended the player with $status"
  ;;
no-audio-device)
  run_demo "None available" demo-only
  # Forward 30 s at each Page Up, then 10 s at each Up and 2 s at each Right: a seek to the
  # sample's end (132 s) or past it is ignored, so wherever the demo was, these take it into its
  # last 2 s, from where it plays to its end, which ends the program.
  press_until "the demo did not end" "$window" Prior Prior Prior Prior Prior Up Up Up \
    Right Right Right Right Right -- ended
  exit_status
  [ "$status" = 0 ] || fail "the demo's end gave $status"
  await "the window outlived the program" no_window "$title"
  ;;
no-data)
  start_player
  check_error_box "Failed to load data.ky"
  exit_status
  [ "$status" = 1 ] || fail "no data.ky gave $status"
  ;;
srgb-refused)
  cp "$data" data.ky
  start_player HOME="$out/home" MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_sRGB
  check_launcher "None available"
  run_launcher
  check_error_box "The OpenGL driver lacks support for EXT_texture_sRGB" \
                  "and EXT_framebuffer_sRGB or emulation thereof."
  exit_status
  [ "$status" = 1 ] || fail "the refusal gave $status"
  ;;
quit)
  cp "$data" data.ky
  start_player HOME="$out/home"
  check_launcher "None available"
  # From "Run!", which has the focus, to "Quit" with Tab, pressed with space. Each key goes once
  # the launcher shows the focus where the last one left it (or after five seconds without a
  # change: the key was lost), and space only while "Quit" has the focus.
  focus=
  focus_moved() {
    closed "$launcher" || [ "$(texts "$title" | grep ' focused$')" != "$focus" ]
  }
  until closed "$launcher"; do
    ((SECONDS < run_limit)) || fail "Quit was not pressed (at $SECONDS s): $(texts "$title")"
    focus=$(texts "$title" | grep ' focused$')
    if [ "$focus" = 'control 2 Button "Quit" focused' ]; then
      press "$launcher" space
    else
      press "$launcher" Tab
    fi
    next=$((SECONDS + 5))
    until focus_moved || ((SECONDS >= next)); do sleep 0.3; done
  done
  exit_status
  [ "$status" = 0 ] || fail "Quit gave $status"
  await "a window remained after Quit" no_window "$title"
  ;;
*)
  fail "unknown run"
  ;;
esac
rm -f "$out/frame.ppm"
echo "PASSED ($run)"
