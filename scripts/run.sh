#!/usr/bin/env bash
# Builds Quorvex, starts the emulated phone tilting in a slow circle and starts the program, which
# finds the phone through the "ports" key of conf.ini. Press P to resume: the pointer then follows
# the phone. The phone stops when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target quorvex

exe=$root/build/src/app/quorvex
conf=$root/build/src/app/conf.ini
demo=$root/build/demo  # the working folder: user modes are kept here
mkdir -p "$demo"
link=$demo/phone-port

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

if [[ -z ${DISPLAY:-} ]]; then
  if ! command -v Xvfb >/dev/null; then
    echo "No X display. Run this under an X session, or install Xvfb (apt-get install xvfb)." >&2
    exit 1
  fi
  display=:$((50 + RANDOM % 50))
  echo "No X display: starting Xvfb on $display. Run this script in an X session to see the"
  echo "window; a picture of it: import -display $display -window root shot.png"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

echo "Starting the emulated phone (about two seconds)..."
exec {phone_out}< <(exec python3 phone/run_phone.py --link "$link")
pids+=($!)
if ! read -r -t 60 -u "$phone_out" published; then
  echo "The emulated phone did not start." >&2
  exit 1
fi
python3 - "$link.control" <<'EOF'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"circle 30 8000\n")
s.recv(100)
EOF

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
grep -qi '^mode_folder=' "$conf" || sed -i "/^\[Main\]/Ia mode_folder=$demo\r" "$conf"

echo "Quorvex is connecting to the phone at $published. Press P to start or pause."
cd "$demo"
"$exe"
