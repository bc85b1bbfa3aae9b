#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts an emulated device and the installed program on its port; when the program ends, the
# device is stopped and its port removed. With --device-only the device runs alone until this
# command is stopped, and the port's path is printed for `quorvex --port`.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: quorvex-emulator phone|microbit|stream [--device-only] [-- QUORVEX_OPTIONS...]
  phone     a phone's Python 2 console (jython) on a serial port
  microbit  a BBC micro:bit's MicroPython REPL on a serial port
  stream    a home-made board that prints its samples by itself
The device tilts in a slow circle. Without --device-only the program is started with
--port and --device naming it, and with the options after "--".
EOF
}

share=$(dirname "$(readlink -f "$0")")/../share/quorvex
device="" device_only=0 program_options=()
while (( $# )); do
  case $1 in
    phone | microbit | stream) [[ -z $device ]] || { usage >&2; exit 2; }; device=$1; shift ;;
    --device-only) device_only=1; shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; program_options=("$@"); break ;;
    *) usage >&2; exit 2 ;;
  esac
done
[[ -n $device ]] || { usage >&2; exit 2; }
case $device in
  phone) launcher=$share/phone/run_phone.py name="emulated phone" ;;
  microbit) launcher=$share/microbit/run_microbit.py name="emulated micro:bit" ;;
  stream) launcher=$share/stream/run_stream.py name="emulated plain-stream device" ;;
esac
[[ -f $launcher ]] || { echo "quorvex-emulator: $launcher is missing" >&2; exit 1; }

# Compiled copies of the modules would be left in the installed tree, which dpkg does not track.
export PYTHONDONTWRITEBYTECODE=1
folder=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/quorvex-emulator.XXXXXX")
link=$folder/$device
device_pid="" program_pid=""

# SIGTERM, then up to 15 s for the process to end before SIGKILL.
stop() {
  local pid=$1
  [[ -n $pid ]] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    [[ $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) != Z ]] || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
finish() {
  trap '' INT TERM
  stop "$program_pid"
  stop "$device_pid"
  rm -rf "$folder"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "Starting the $name..."
exec {device_out}< <(exec setsid python3 "$launcher" --link "$link")
device_pid=$!
if ! read -r -t 60 -u "$device_out" published; then
  echo "quorvex-emulator: the $name did not start" >&2
  exit 1
fi
python3 - "$link.control" <<'EOF' || echo "The $name did not take the circle command."
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(b"circle 30 8000\n")
s.recv(100)
EOF

if (( device_only )); then
  echo "The $name is on $published: quorvex --port $published --device $device"
  echo "Stop it with Ctrl+C."
  wait "$device_pid" || true
  device_pid=""
  exit 0
fi
echo "Quorvex is connecting to the $name at $published. Press P to start or pause."
quorvex --port "$published" --device "$device" "${program_options[@]}" &
program_pid=$!
set +e
wait "$program_pid"
status=$?
set -e
program_pid=""
exit "$status"
