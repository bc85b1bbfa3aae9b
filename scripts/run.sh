#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quorvex, starts an emulated device (the phone, tilting in a slow circle, unless --device
# names another) and starts the program, which finds the device through the "ports" key of
# conf.ini. Press P to resume: the pointer then follows the device. With --device browser no
# device is emulated: the program serves your own phone's browser, which pairs through the QR
# code in its window.
#
# The program ends first, whether its window is closed or this script is stopped (SIGTERM,
# Ctrl+C): it stops the device's script and saves its settings while the device and the X server
# are still there; then the device and Xvfb are stopped. Each helper runs in a session of its
# own, so that Ctrl+C in the terminal reaches only this script, which keeps that order.
#
#   scripts/run.sh [--device phone|microbit|stream|browser]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/run.sh [--device phone|microbit|stream|browser]"
  echo "  phone     the emulated phone, a Python 2 console over a pseudo terminal (the default)"
  echo "  microbit  the emulated micro:bit, MicroPython's REPL over a pseudo terminal"
  echo "  stream    a device that prints the samples by itself, with nothing uploaded"
  echo "  browser   your own phone's browser, paired through the QR code in the window"
}

device=phone
while (( $# )); do
  case $1 in
    --device) (( $# >= 2 )) || { usage >&2; exit 2; }; device=$2; shift 2 ;;
    --device=*) device=${1#--device=}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
case $device in
  phone) emulator=emulators/phone/run_phone.py; name="emulated phone" ;;
  microbit) emulator=emulators/microbit/run_microbit.py; name="emulated micro:bit" ;;
  stream) emulator=emulators/stream/run_stream.py; name="plain-stream device" ;;
  browser) emulator=""; name="phone's browser" ;;
  *) usage >&2; exit 2 ;;
esac
if [[ -n $emulator && ! -f $emulator ]]; then
  echo "This tree has no $name yet ($emulator is missing)." >&2
  exit 1
fi

# What the program and the phone's console need, and for the micro:bit its MicroPython.
scripts/install-run-deps.sh
if [[ $device == microbit ]]; then
  emulators/microbit/setup.sh
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quorvex

exe=$root/build/src/app/quorvex
conf=$root/build/src/app/conf.ini
demo=$root/build/demo  # the working folder: user modes are kept here
mkdir -p "$demo"
link=$demo/$device-port

program="" device_pid="" xvfb_pid=""

source scripts/processes.sh

finish() {
  trap '' INT TERM  # a second Ctrl+C does not cut the order short
  stop "$program"
  program=""
  stop "$device_pid"
  device_pid=""
  stop "$xvfb_pid"
  xvfb_pid=""
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb picks a free display itself and writes its number once it accepts connections.
  exec {xvfb_out}< <(exec setsid Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp \
    2>"$demo/xvfb.log")
  xvfb_pid=$!
  if ! read -r -t 30 -u "$xvfb_out" number; then
    echo "Xvfb did not start; its messages are in $demo/xvfb.log." >&2
    exit 1
  fi
  export DISPLAY=:$number
  echo "No X display: Xvfb runs on $DISPLAY. Run this script in an X session to see the window;"
  echo "a picture of it: import -display $DISPLAY -window root shot.png"
fi

if [[ -n $emulator ]]; then
  echo "Starting the $name..."
  exec {device_out}< <(exec setsid python3 "$emulator" --link "$link")
  device_pid=$!
  if ! read -r -t 60 -u "$device_out" published; then
    echo "The $name did not start." >&2
    exit 1
  fi
  # The device tilts in a slow circle, where it has a control channel that takes the command.
  if [[ -S $link.control ]]; then
    python3 - "$link.control" <<'EOF' || echo "The $name did not take the circle command."
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(b"circle 30 8000\n")
s.recv(100)
EOF
  fi

  # The key "ports" of section [Main], written in place; every other line stays as it is.
  python3 - "$conf" "$published" <<'EOF'
import os, re, sys
path, port = sys.argv[1], sys.argv[2]
lines = open(path, newline='').read().splitlines(True) if os.path.exists(path) else []
section = key = None
for i, line in enumerate(lines):
    s = line.strip()
    if s.startswith('['):
        if section is not None and key is None:
            break
        section = i if s[1:].split(']')[0].strip().lower() == 'main' else None
    elif section is not None and re.match(r'\s*ports\s*=', line, re.I):
        key = i
        lines[i] = 'ports=' + port + '\r\n'
        break
if key is None:
    if section is None:
        lines.append('[Main]\r\n')
        section = len(lines) - 1
    lines.insert(section + 1, 'ports=' + port + '\r\n')
open(path, 'w', newline='').write(''.join(lines))
EOF
else
  # The settings file that the lines below add the mode folder to.
  [[ -f $conf ]] || printf '[Main]\r\n' >"$conf"
fi
grep -qi '^mode_folder=' "$conf" || sed -i "/^\[Main\]/Ia mode_folder=$demo\r" "$conf"

args=()
[[ $device == phone ]] || args+=(--device "$device")
if [[ -n $emulator ]]; then
  echo "Quorvex is connecting to the $name at $published. Press P to start or pause."
else
  echo "Quorvex serves the phone's browser on this PC's network address. Scan the QR code in"
  echo "its window with the phone (or click \"Pair a phone\"), tap through the certificate"
  echo "warning once, tap \"Start\" and tilt; P pauses and resumes."
  echo "The guide: docs/phone_browser.md"
fi
cd "$demo"
setsid "$exe" "${args[@]}" &
program=$!
set +e
wait "$program"
status=$?
set -e
program=""
exit "$status"
