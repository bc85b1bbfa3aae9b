#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Retakes the README's pictures of the window from the real program under a private Xvfb:
# docs/window.png, the Mouse mode connected to the emulated plain stream and paused;
# docs/user_mode.png, a user mode of three rules connected to the emulated phone and paused;
# docs/window_de.png, the German window while it searches with no device. Each program and
# device is stopped by its process id; the settings and modes stay in a temporary folder.
#
#   scripts/take-window-pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 4 --target quorvex >/dev/null
exe=$root/$build/src/app/quorvex

work=$(mktemp -d)
xvfb_pid="" program="" device=""
source scripts/processes.sh
finish() {
  stop "$program"
  stop "$device"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
exec {xvfb_out}< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 30 -u "$xvfb_out" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

# An emulated device on a link of its own; its published port is in $port.
start_device() {
  exec {device_out}< <(exec python3 "$1" --link "$work/device-port")
  device=$!
  read -r -t 60 -u "$device_out" port || { echo "$1 did not start" >&2; exit 1; }
}

# The program with a fresh conf.ini listing `ports`, in the language `lang`, the rest of the
# arguments its own; returns once its window is mapped, in $window.
start_program() {
  local ports=$1 lang=$2
  shift 2
  rm -rf "$work/config"
  mkdir -p "$work/config" "$work/data" "$work/modes"
  printf '[Main]\r\nports=%s\r\n' "$ports" >"$work/config/conf.ini"
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb \
    LANG=$lang LC_ALL=$lang LANGUAGE="" "$exe" --verbose --config "$work/config/conf.ini" \
    --modes "$work/modes" "$@" 2>"$work/quorvex.log" &
  program=$!
  window=""
  for _ in $(seq 240); do
    running "$program" || { cat "$work/quorvex.log" >&2; exit 1; }
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Quorvex .*/\1/p' | head -n 1)
    [[ -n $window ]] && break
    sleep 0.5
  done
  [[ -n $window ]] || { echo "the window did not show" >&2; exit 1; }
}

# Waits for `text` in the program's stderr.
await() {
  for _ in $(seq 240); do
    grep -q "$1" "$work/quorvex.log" && return 0
    sleep 0.5
  done
  echo "the program never said: $1" >&2
  cat "$work/quorvex.log" >&2
  exit 1
}

# One rule of a mode file: action, reaction, the action's code, the reaction's key.
rule() {
  printf 'action=%s \r\n\treaction=%s \r\n\taction_key=%s \r\n\treaction_key=%s \r\n' "$@"
  printf '\treaction_button=0 \r\n\taction_updown=0 \r\n\treaction_updown=0 \r\n'
  printf '\treaction_follow=0 \r\n\treaction_tempo=3 \r\n\tacc_min=200 \r\n\tacc_max=800 \r\n'
  printf '\tacc_speed=5 \r\n\tr_mouse_move_x=0 \r\n\tr_mouse_move_y=0 \r\n'
  printf '\treaction_shift=0 \r\n\tr_command_line=\r\n'
}

# The Mouse mode on the plain stream, paused by the PC, with its samples a second shown.
start_device emulators/stream/run_stream.py
start_program "$port" C.UTF-8
await "connected to"
sleep 3
import -window "$window" -strip "$work/window.png"
stop "$program"
stop "$device"

# A user mode of three rules on the emulated phone, whose script waits paused: a tilt of X hits
# W, the select key holds Return, a tilt of Y clicks the mouse.
mkdir -p "$work/modes"
{
  printf 'count: 3 \r\n'
  rule 0 1 300 87
  rule 19 0 167 13
  rule 1 4 301 0
} >"$work/modes/Racing.ini"
start_device emulators/phone/run_phone.py
start_program "$port" C.UTF-8 --mode Racing
await "connected to"
sleep 3
import -window "$window" -strip "$work/user_mode.png"
stop "$program"
stop "$device"

# The German window searching, with no device and no user mode.
rm -rf "$work/modes"
start_program "" de_DE.UTF-8
await "ports searched\|no ports found"
sleep 2
import -window "$window" -strip "$work/window_de.png"

cp "$work/window.png" "$work/user_mode.png" "$work/window_de.png" docs/
echo "docs/window.png, docs/user_mode.png and docs/window_de.png retaken"
