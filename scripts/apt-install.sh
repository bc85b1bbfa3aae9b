#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs those of the named Debian packages that are missing, with apt-get, as root or through
# sudo; nothing else is upgraded or removed. Quick when all are installed.
#
#   scripts/apt-install.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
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
