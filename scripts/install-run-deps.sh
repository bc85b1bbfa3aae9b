#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and running Quorvex need (the set "build" of
# scripts/packages.list: the program, its icons, the emulated phone, Xvfb and a screenshot tool;
# TLS, WebSocket framing and QR codes for the phone's browser), when any is missing. Packages
# named as arguments are added to that set.
set -euo pipefail
here=$(dirname "$0")
list=$("$here/package-list.sh" build)
mapfile -t packages <<<"$list"
exec "$here/apt-install.sh" "${packages[@]}" "$@"
