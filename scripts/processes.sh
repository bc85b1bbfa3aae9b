# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start helpers of their own (Xvfb, a device, the program): how a
# helper is told apart from one that ended, and stopped by its process id.

# True while the process runs; a child that has ended but is not yet waited for is not running.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* ]]
}

# Up to $2 seconds for the process to end by itself.
wait_for_end() {
  local pid=$1 tenths=$(( $2 * 10 ))
  [[ -n $pid ]] || return 0
  for _ in $(seq "$tenths"); do
    running "$pid" || return 0
    sleep 0.1
  done
}

# SIGTERM, then up to 15 s for the process to end before SIGKILL.
stop() {
  local pid=$1
  [[ -n $pid ]] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  wait_for_end "$pid" 15
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
