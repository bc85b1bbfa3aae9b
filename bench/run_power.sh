#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The power benchmark of the real program under its own Xvfb: CPU and wake-ups while searching,
# paused and running, against a minimal C reader (also side by side), the time from a sample to
# its pointer move, 720 lines a second for a minute with every sample's pointer move counted at
# the X server, a flood of 5,000 lines a second, and the window's longest stall while
# connecting. About eight minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 4 --target quorvex
helpers=build/bench/power
mkdir -p "$helpers"
for name in minimal_reader press_key pointer_probe stall_probe motion_counter focus_window; do
  cc -O2 -Wall -Wextra -o "$helpers/$name" "bench/power/$name.c" -lX11 -lXtst
done
exec python3 -B bench/power/run_power.py --exe build/src/app/quorvex --helpers "$helpers" \
  --phone emulators/phone/run_phone.py
