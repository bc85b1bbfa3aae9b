#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reconnect soak (outside CI): one running program under its own Xvfb, its emulated phone
# killed and started again on the same link N times (default 200). Prints per cycle the time to
# "Paused!" again, and at the end the descriptors and threads before and after, and failures.
#
#   bench/soak_reconnect.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 4 --target quorvex
helpers=build/bench/power
mkdir -p "$helpers"
cc -O2 -Wall -Wextra -o "$helpers/press_key" bench/power/press_key.c -lX11 -lXtst
exec python3 -B bench/soak/soak_reconnect.py --exe build/src/app/quorvex --helpers "$helpers" \
  --phone emulators/phone/run_phone.py --cycles "${1:-200}"
