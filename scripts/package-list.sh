#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the names of the packages in the chosen sets of scripts/packages.list, one a line.
#
#   scripts/package-list.sh [--arch ARCH] SET...
#
# With --arch (a Debian architecture other than the build machine's), each library is named for
# that architecture (libx11-dev:arm64) and each tool stays the build machine's.
set -euo pipefail
arch=""
if [[ ${1:-} == --arch ]]; then
  arch=${2:?"--arch needs a Debian architecture"}
  shift 2
fi
(($#)) || { echo "usage: $0 [--arch ARCH] SET..." >&2; exit 2; }
list="$(dirname "$0")/packages.list"
sets=" $* "
known="build test fuzz chroot"
for set in "$@"; do
  [[ " $known " == *" $set "* ]] || { echo "$0: unknown set '$set' (sets: $known)" >&2; exit 2; }
done
found=0
while read -r name kind set _; do
  [[ -z $name || $name == \#* ]] && continue
  [[ $kind == tool || $kind == lib ]] || { echo "$list: $name: unknown kind '$kind'" >&2; exit 1; }
  # A misspelt set would leave its package out of every installation.
  [[ " $known " == *" $set "* ]] || { echo "$list: $name: unknown set '$set'" >&2; exit 1; }
  [[ $sets == *" $set "* ]] || continue
  found=1
  if [[ -n $arch && $kind == lib ]]; then
    echo "$name:$arch"
  else
    echo "$name"
  fi
done <"$list"
((found)) || { echo "$list: no package in the sets: $*" >&2; exit 1; }
