#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Retakes the pictures of the phone guide (docs/phone_browser.md) from the real program and the
# real browser: the program under a private Xvfb with --device browser, its pairing panel's QR
# code read back with zbarimg, and that URL opened in headless Chromium in a phone's viewport
# (tests/devices/browser/page_picture), which writes docs/phone_page.png once the page is
# connected; the window is then pictured with the phone connected, docs/pairing_panel.png.
# Everything listens and connects on 127.0.0.61 only; each helper is stopped by its process id.
#
#   scripts/take-pictures.sh [BUILD_DIR]     (default: build, configured with the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
address=127.0.0.61:48620

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j 4 --target quorvex page_picture >/dev/null
exe=$root/$build/src/app/quorvex
page_picture=$root/$build/tests/devices/browser/page_picture

work=$(mktemp -d)
xvfb_pid="" program="" picture_pid=""
source scripts/processes.sh
finish() {
  # page_picture ends when its input closes, and stops its Chromium by that browser's id.
  if [[ -n $picture_pid ]]; then
    exec {to_picture}>&-
    wait_for_end "$picture_pid" 30
    stop "$picture_pid"
  fi
  stop "$program"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
exec {xvfb_out}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 30 -u "$xvfb_out" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

# The program's settings, certificate and modes stay in the temporary folder: --config also
# passes over a portable conf.ini that scripts/run.sh keeps beside the executable.
mkdir -p "$work/config" "$work/data" "$work/modes"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb \
  "$exe" --config "$work/config/conf.ini" --modes "$work/modes" --device browser \
  --listen "$address" 2>"$work/quorvex.log" &
program=$!

window=""
url=""
for _ in $(seq 240); do
  running "$program" || { cat "$work/quorvex.log" >&2; exit 1; }
  window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Quorvex .*/\1/p' | head -n 1)
  if [[ -n $window ]]; then
    import -window "$window" "$work/window.png" 2>/dev/null || true
    url=$(zbarimg -q --raw "$work/window.png" 2>/dev/null || true)
    [[ $url == https://$address/* ]] && break
  fi
  sleep 0.5
done
[[ $url == https://$address/* ]] || { echo "the window shows no pairing QR code" >&2; exit 1; }

# The page stays connected until its standard input closes.
exec {to_picture}> >(exec "$page_picture" "$work/phone_page.png" "$url" >"$work/picture.out")
picture_pid=$!
for _ in $(seq 240); do
  grep -qx connected "$work/picture.out" 2>/dev/null && break
  running "$picture_pid" || { echo "page_picture failed" >&2; exit 1; }
  sleep 0.5
done
grep -qx connected "$work/picture.out" || { echo "the page did not connect" >&2; exit 1; }
# Two seconds of samples, so that the panel's figure of samples a second is a whole one.
sleep 3
import -window "$window" -colorspace Gray -strip "$work/pairing_panel.png"

cp "$work/phone_page.png" docs/phone_page.png
cp "$work/pairing_panel.png" docs/pairing_panel.png
echo "docs/phone_page.png and docs/pairing_panel.png retaken"
