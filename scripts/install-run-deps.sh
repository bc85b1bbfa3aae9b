#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and running Quorvex need (the program, its icons, the
# emulated phone, Xvfb and a screenshot tool; TLS, WebSocket framing and QR codes for the phone's
# browser), when any is missing. Packages named as arguments
# are added to that set: scripts/install-deps.sh passes the test toolchain this way.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools libx11-dev libxtst-dev libxi-dev libxrandr-dev libxkbcommon-dev libasound2-dev
  libssl-dev libwslay-dev libqrencode-dev
  librsvg2-bin
  xvfb x11-utils xauth imagemagick jython socat python3
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# dpkg's lock, held by another installation, is waited for 5 minutes at most.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
if ! "${apt[@]}" update -qq ||
  ! "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
then
  echo "$(basename "$0"): apt-get could not install ${missing[*]} (see above; dpkg's lock is" \
    "waited for 300 s)" >&2
  exit 1
fi
