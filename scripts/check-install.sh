#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Quorvex as a user gets it: installs the build into a staging folder and checks the tree
# (program, .desktop file, icons, metainfo, man page, udev rules, modules-load entry) with the
# desktop's own validators; then builds the Debian package, installs it with dpkg, runs the
# installed program and removes the package again. Whatever happens, the staging folder is
# deleted and the package does not stay installed.
#
#   scripts/check-install.sh [BUILD_DIR]     (default build/, configured as a release build if new)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc)
(( jobs > 6 )) && jobs=6

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "check-install: dpkg -i needs root or sudo" >&2; exit 1; }
  sudo="sudo"
fi

status() {
  dpkg-query -W -f='${db:Status-Abbrev}' quorvex 2>/dev/null || true
}
installed() {
  [[ $(status) == ii* ]]
}
if installed; then
  echo "check-install: the package quorvex is installed already; remove it first" \
    "(dpkg -r quorvex), since this check installs and removes its own." >&2
  exit 1
fi

stage=$(mktemp -d /tmp/quorvex-stage.XXXXXX)
we_installed=0
cleanup() {
  # Also a package that dpkg left half-installed (unpacked, dependencies missing).
  if (( we_installed )) && [[ -n $(status) && $(status) != un* ]]; then
    echo "check-install: removing the package that this check installed"
    $sudo dpkg --purge quorvex >/dev/null || true
  fi
  rm -rf "$stage"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

problems=()
problem() {
  echo "  FAILED: $*" >&2
  problems+=("$*")
}

echo "== build ($build)"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake -S . -B "$build" >/dev/null
fi
cmake --build "$build" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=io.github.quorvex.Quorvex

echo "== install into a staging folder"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
usr=$stage/usr
expected=(
  bin/quorvex
  share/applications/$app_id.desktop
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/metainfo/$app_id.metainfo.xml
  share/man/man1/quorvex.1
  share/doc/quorvex/bluetooth.md
  lib/udev/rules.d/70-quorvex-uinput.rules
  lib/udev/rules.d/70-quorvex-microbit.rules
  lib/modules-load.d/quorvex.conf
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for path in "${expected[@]}"; do
  [[ -s $usr/$path ]] || problem "not installed: $path"
done
[[ -x $usr/bin/quorvex ]] && file -b "$usr/bin/quorvex" | grep -q "^ELF.*executable" ||
  problem "bin/quorvex is not an executable program"
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ -f $png ]] && ! file -b "$png" | grep -q "^PNG image data, $size x $size," &&
    problem "$png is not a ${size}x$size PNG: $(file -b "$png")"
done
[[ -e $usr/share/quorvex ]] && problem "the emulated devices were installed without being asked for"
grep -qx 'uinput' "$usr/lib/modules-load.d/quorvex.conf" ||
  problem "modules-load.d/quorvex.conf does not load uinput"
grep -q '^KERNEL=="uinput", SUBSYSTEM=="misc", .*TAG+="uaccess"' \
  "$usr/lib/udev/rules.d/70-quorvex-uinput.rules" || problem "the uinput rule gives no uaccess"

echo "== validate the desktop file, the metainfo and the man page"
desktop-file-validate "$usr/share/applications/$app_id.desktop" ||
  problem "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" ||
  problem "appstreamcli validate"
appstreamcli validate-tree --no-net "$stage" >/dev/null || problem "appstreamcli validate-tree"
man_warnings=$(groff -man -Tutf8 -ww -z "$usr/share/man/man1/quorvex.1" 2>&1)
[[ -z $man_warnings ]] || problem "the man page renders with warnings: $man_warnings"
rendered=$(MANWIDTH=80 man -l "$usr/share/man/man1/quorvex.1" 2>/dev/null || true)
grep -q "^NAME" <<<"$rendered" || problem "man -l does not render the man page"

echo "== the emulators component"
cmake --install "$build" --prefix "$stage/emulators" --component emulators >/dev/null
[[ -f $stage/emulators/share/quorvex/phone/run_phone.py ]] ||
  problem "the emulators component holds no phone"
for launcher in phone/run_phone.py microbit/run_microbit.py stream/run_stream.py; do
  [[ ! -f emulators/$launcher ]] || python3 "$stage/emulators/share/quorvex/$launcher" --help >/dev/null ||
    problem "the installed $launcher does not start"
done

echo "== build the Debian package"
rm -f "$build"/quorvex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/quorvex_*.deb)
[[ -f ${debs[0]} ]] || { echo "check-install: cpack made no package" >&2; exit 1; }
deb=${debs[0]}
echo "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 qt6-qpa-plugins libxtst6 libasound2; do
  grep -q "\b$lib\b" <<<"$depends" || problem "the package does not depend on $lib"
done
contents=$(dpkg-deb -c "$deb")
grep -q '/share/quorvex/' <<<"$contents" && problem "the package holds the emulated devices"

echo "== install the package"
we_installed=1
if ! $sudo dpkg -i "$deb"; then
  echo "dpkg -i left dependencies missing: apt-get install -f"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -f -y -qq --no-install-recommends
fi
installed || { echo "check-install: the package did not install" >&2; exit 1; }
for path in "${expected[@]}"; do
  [[ -e /usr/$path ]] || problem "the package did not install /usr/$path"
done

echo "== run /usr/bin/quorvex --version (without a display)"
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 /usr/bin/quorvex --version 2>&1)
status=$?
set -e
echo "$out"
if (( status != 0 )); then
  problem "/usr/bin/quorvex --version exited with $status: the installed program must print its" \
    "version and exit 0 without a display (does its command line have --version yet?)"
elif ! grep -qF "$version" <<<"$out"; then
  problem "/usr/bin/quorvex --version does not print the version $version"
fi

echo "== remove the package"
$sudo dpkg -r quorvex
[[ $(status) == un* || -z $(status) ]] || problem "dpkg -r left quorvex as '$(status)'"
for path in "${expected[@]}"; do
  [[ -e /usr/$path ]] && problem "dpkg -r left /usr/$path"
done
we_installed=0

if (( ${#problems[@]} )); then
  echo "check-install: ${#problems[@]} problem(s):" >&2
  printf '  %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "check-install: the installed tree and the package are good"
