#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Quorvex as a user gets it, without installing anything on this system: installs the
# build into a staging folder and checks the tree (program, .desktop file, icons, metainfo, man
# page, udev rules, modules-load entry) with the desktop's own validators; starts each emulated
# device from the staged tree; builds the Debian packages (quorvex, quorvex-emulators) and checks
# their contents, fields and maintainer scripts with dpkg-deb, and the packages with lintian.
# With --install-check it also installs both packages with apt-get inside a Debian 12 chroot,
# runs the installed program and an installed emulated device there, and removes the packages
# again. The staging folder is deleted whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: scripts/check-install.sh [--install-check] [BUILD_DIR]
  BUILD_DIR        the build folder (default build/, configured as a release build if new)
  --install-check  also install and remove the packages for real, inside a Debian 12 chroot
EOF
}
build=build install_check=0
while (( $# )); do
  case $1 in
    --install-check) install_check=1; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
jobs=$(nproc)
(( jobs > 6 )) && jobs=6

stage=$(mktemp -d /tmp/quorvex-stage.XXXXXX)
device_pid=""
cleanup() {
  if [[ -n $device_pid ]]; then
    kill -TERM "$device_pid" 2>/dev/null || true
    wait "$device_pid" 2>/dev/null || true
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

# Installs both packages with apt-get in a throwaway copy of the Debian 12 chroot, as a user
# would; runs the program and each emulated device there; removes the packages with apt-get and
# checks that nothing of them is left. modprobe and udevadm there only record that they ran: the
# postinst must leave them alone in a chroot. apt's downloads are kept for the next check.
install_check_in_chroot() {
  local check=$stage/chroot
  local archives=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-install-check/archives
  mkdir -p "$check/debs" "$check/bin" "$archives/partial"
  cp "$@" "$check/debs/"
  for command in modprobe udevadm; do
    printf '#!/bin/sh\necho "%s $*" >>/check/calls\n' "$command" >"$check/bin/$command"
    chmod +x "$check/bin/$command"
  done
  cat >"$check/inside.sh" <<'INSIDE'
set -eu
export DEBIAN_FRONTEND=noninteractive PATH=/check/bin:$PATH
apt="apt-get -o DPkg::Lock::Timeout=300 -q"
fail() { echo "  in the chroot: $*" >&2; exit 1; }
$apt update -qq
$apt install -y --no-install-recommends /check/debs/*.deb >/check/apt.log 2>&1 ||
  { tail -20 /check/apt.log >&2; fail "apt-get install failed"; }
[ ! -s /check/calls ] || fail "the postinst ran in a chroot: $(cat /check/calls)"
dpkg-query -L quorvex quorvex-emulators | sort -u >/check/files
quorvex --version | grep -qF "$1" || fail "quorvex --version does not print $1"
export XDG_RUNTIME_DIR=/check/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
for device in phone microbit stream; do
  quorvex-emulator "$device" --device-only >"/check/$device.log" 2>&1 &
  pid=$!
  port=""
  for _ in $(seq 900); do
    port=$(sed -n 's/.* is on \([^:]*\):.*/\1/p' "/check/$device.log")
    [ -z "$port" ] && kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && [ -c "$(readlink -f "$port")" ] ||
    fail "the installed quorvex-emulator $device gave no port: $(tail -3 "/check/$device.log")"
  kill -TERM $pid
  wait $pid || true
done
quorvex-emulator stream -- --version | grep -qF "$1" ||
  fail "quorvex-emulator stream -- --version does not run the installed program"
$apt remove -y quorvex-emulators quorvex >/check/apt.log 2>&1 ||
  { tail -20 /check/apt.log >&2; fail "apt-get remove failed"; }
for package in quorvex quorvex-emulators; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  case $status in "" | un*) ;; *) fail "apt-get remove left $package as '$status'" ;; esac
done
left=$(while read -r path; do [ ! -e "$path" ] || [ -d "$path" ] || echo "$path"; done </check/files)
[ -z "$left" ] || fail "apt-get remove left $left"
[ ! -e /usr/share/quorvex ] || fail "apt-get remove left $(find /usr/share/quorvex | head -5)"
echo "  in the chroot: installed, ran the program and each emulated device, removed: nothing left"
INSIDE
  scripts/debian-chroot.sh make &&
    scripts/debian-chroot.sh run --bind "$check:/check" --bind "$archives:/var/cache/apt/archives" \
      -- /bin/sh /check/inside.sh "$version"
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
  share/man/man1/quorvex.1.gz
  share/doc/quorvex/copyright
  share/doc/quorvex/changelog.gz
  share/doc/quorvex/phone_browser.md
  share/doc/quorvex/phone_page.png
  share/doc/quorvex/pairing_panel.png
  share/doc/quorvex/bluetooth.md
  share/doc/quorvex/microbit.md
  share/doc/quorvex/plain_stream.md
  share/doc/quorvex/permissions.md
  share/doc/quorvex/files.md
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

echo "== validate the desktop file, the metainfo and the man pages"
desktop-file-validate "$usr/share/applications/$app_id.desktop" ||
  problem "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" ||
  problem "appstreamcli validate"
appstreamcli validate-tree --no-net "$stage" >/dev/null || problem "appstreamcli validate-tree"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$usr/share/metainfo/$app_id.metainfo.xml" || problem "the metainfo names no project licence"
man_page_renders() {
  local page=$1 warnings rendered
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [[ -z $warnings ]] || problem "$page renders with warnings: $warnings"
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null || true)
  grep -q "^NAME" <<<"$rendered" || problem "man -l does not render $page"
}
man_page_renders "$usr/share/man/man1/quorvex.1.gz"

echo "== the emulated devices, staged"
emulators=$stage/emulators
cmake --install "$build" --prefix "$emulators" --component emulators >/dev/null
man_page_renders "$emulators/share/man/man1/quorvex-emulator.1.gz"
# Each device as the package starts it: the micro:bit with the MicroPython that the build
# installed from the lock file, not a checkout's own.
mkdir "$stage/run"
for device in phone microbit stream; do
  exec {out}< <(exec env -u XDG_RUNTIME_DIR TMPDIR="$stage/run" \
    "$emulators/bin/quorvex-emulator" "$device" --device-only 2>"$stage/$device.log")
  device_pid=$!
  port=""
  while read -r -t 90 -u "$out" line; do
    if [[ $line =~ " is on "([^:]+): ]]; then
      port=${BASH_REMATCH[1]}
      break
    fi
  done
  if [[ -z $port ]]; then
    problem "quorvex-emulator $device --device-only gave no port: $(tail -3 "$stage/$device.log")"
  elif ! python3 -c 'import os, sys; os.isatty(os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)) or sys.exit(1)' "$port"; then
    problem "quorvex-emulator $device: $port is not a terminal"
  fi
  kill -TERM "$device_pid"
  wait "$device_pid" 2>/dev/null || true
  device_pid=""
  exec {out}<&-
  [[ -z $(ls -A "$stage/run") ]] || problem "quorvex-emulator $device left $(ls -A "$stage/run")"
done
# Started with the program: the options after -- reach it, its exit status is the command's.
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR TMPDIR="$stage/run" \
  PATH="$usr/bin:$PATH" timeout 120 "$emulators/bin/quorvex-emulator" stream -- --version 2>&1)
status=$?
set -e
(( status == 0 )) && grep -qF "$version" <<<"$out" ||
  problem "quorvex-emulator stream -- --version exited with $status: $out"
[[ -z $(ls -A "$stage/run") ]] || problem "quorvex-emulator stream -- --version left its port"

# The staged program finds the staged device and connects, under a private Xvfb with its
# settings in the staging folder.
exec {xvfb_out}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
if read -r -t 30 -u "$xvfb_out" display_number; then
  mkdir -m 700 "$stage/runtime"
  exec {out}< <(exec env -u WAYLAND_DISPLAY DISPLAY=":$display_number" \
    XDG_RUNTIME_DIR="$stage/runtime" XDG_CONFIG_HOME="$stage/config" XDG_DATA_HOME="$stage/data" \
    PATH="$usr/bin:$PATH" "$emulators/bin/quorvex-emulator" stream -- --verbose 2>&1)
  device_pid=$!
  connected=0
  while read -r -t 90 -u "$out" line; do
    echo "$line" >>"$stage/connect.log"
    if [[ $line == *"connected to $stage/runtime/quorvex-emulator."* ]]; then
      connected=1
      break
    fi
  done
  (( connected )) || problem "quorvex-emulator stream: the program did not connect:" \
    "$(tail -5 "$stage/connect.log")"
  kill -TERM "$device_pid"
  wait "$device_pid" 2>/dev/null || true
  device_pid=""
  exec {out}<&-
  ls -d "$stage"/runtime/quorvex-emulator.* 2>/dev/null && problem "quorvex-emulator stream left its port"
else
  problem "Xvfb did not start"
fi
kill -TERM "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true

echo "== build the Debian packages"
rm -f "$build"/quorvex_*.deb "$build"/quorvex-emulators_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quorvex_"$version"_*.deb 2>/dev/null || true)
emulators_deb=$(ls "$build"/quorvex-emulators_"$version"_all.deb 2>/dev/null || true)
[[ -f $deb ]] || { echo "check-install: cpack made no quorvex package" >&2; exit 1; }
[[ -f $emulators_deb ]] || {
  echo "check-install: cpack made no quorvex-emulators package (is npm missing?)" >&2; exit 1; }
echo "$deb"
echo "$emulators_deb"

echo "== the packages' fields and contents"
depends=$(dpkg-deb -f "$deb" Depends)
echo "quorvex Depends: $depends"
for lib in libqt6widgets6 qt6-qpa-plugins libxtst6 libasound2; do
  grep -q "\b$lib\b" <<<"$depends" || problem "quorvex does not depend on $lib"
done
emulators_depends=$(dpkg-deb -f "$emulators_deb" Depends)
echo "quorvex-emulators Depends: $emulators_depends"
for need in "quorvex (= $version)" python3 jython nodejs; do
  grep -qF "$need" <<<"$emulators_depends" || problem "quorvex-emulators does not depend on $need"
done
[[ $(dpkg-deb -f "$emulators_deb" Architecture) == all ]] ||
  problem "quorvex-emulators is not Architecture: all"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in "${expected[@]}"; do
  grep -qx "./usr/$path" <<<"$contents" || problem "quorvex does not hold /usr/$path"
done
grep -q '/share/quorvex/' <<<"$contents" && problem "quorvex holds the emulated devices"
# The udev rule that the window's uinput advice names is the one the package installs.
advised_rule=$(grep -o '"/usr/lib/udev/rules.d/[^"]*"' src/platform/open_input_backend.h | tr -d '"')
[[ -n $advised_rule ]] || problem "the uinput advice names no udev rule"
grep -qx ".$advised_rule" <<<"$contents" ||
  problem "the uinput advice names $advised_rule, which quorvex does not hold"
emulators_contents=$(dpkg-deb -c "$emulators_deb" | awk '{print $6}')
for path in bin/quorvex-emulator share/man/man1/quorvex-emulator.1.gz \
  share/doc/quorvex-emulators/copyright share/doc/quorvex-emulators/changelog.gz \
  share/doc/quorvex-emulators/emulators.md share/quorvex/device_link.py \
  share/quorvex/phone/run_phone.py share/quorvex/stream/run_stream.py \
  share/quorvex/microbit/run_microbit.py \
  share/quorvex/microbit/node_modules/@micropython/micropython-webassembly-pyscript/micropython.wasm; do
  grep -qx "./usr/$path" <<<"$emulators_contents" || problem "quorvex-emulators does not hold /usr/$path"
done
grep -E '/(setup\.sh|__pycache__/?|CMakeLists\.txt)$' <<<"$emulators_contents" &&
  problem "quorvex-emulators holds files of the checkout only"
[[ -z $(comm -12 <(grep -v '/$' <<<"$contents" | sort) <(grep -v '/$' <<<"$emulators_contents" | sort)) ]] ||
  problem "the two packages hold the same files"

echo "== the maintainer scripts"
control=$stage/control
mkdir -p "$control"
dpkg-deb -e "$deb" "$control/quorvex"
dpkg-deb -e "$emulators_deb" "$control/quorvex-emulators"
for script in quorvex/postinst quorvex-emulators/prerm; do
  [[ -x $control/$script ]] || problem "$script is missing or not executable"
  sh -n "$control/$script" || problem "$script does not parse"
done
# The postinst with stand-ins for the system's commands, which record their calls: outside a
# chroot it loads uinput and reapplies the udev rules; inside one it leaves the host's kernel and
# udev alone.
fakes=$stage/fakes
mkdir -p "$fakes"
for command in modprobe udevadm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$command" "$fakes" >"$fakes/$command"
  chmod +x "$fakes/$command"
done
for in_chroot in 0 1; do
  printf '#!/bin/sh\nexit %s\n' "$(( in_chroot ? 0 : 1 ))" >"$fakes/ischroot"
  chmod +x "$fakes/ischroot"
  rm -f "$fakes/calls"
  PATH="$fakes:$PATH" "$control/quorvex/postinst" configure ||
    problem "postinst configure failed (in a chroot: $in_chroot)"
  calls=$(cat "$fakes/calls" 2>/dev/null || true)
  if (( in_chroot )); then
    [[ -z $calls ]] || problem "postinst in a chroot ran: $calls"
  else
    grep -qx "modprobe uinput" <<<"$calls" || problem "postinst did not load uinput"
    grep -q "^udevadm control --reload-rules" <<<"$calls" ||
      problem "postinst did not reload the udev rules"
  fi
done

echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$emulators_deb" ||
  problem "lintian reports errors or warnings"

if (( install_check )); then
  echo "== install and remove the packages inside a Debian 12 chroot"
  if [[ ! -x scripts/debian-chroot.sh ]]; then
    problem "--install-check: this tree has no Debian 12 chroot (scripts/debian-chroot.sh) yet"
  else
    install_check_in_chroot "$deb" "$emulators_deb" || problem "the install check in a chroot"
  fi
fi

if (( ${#problems[@]} )); then
  echo "check-install: ${#problems[@]} problem(s):" >&2
  printf '  %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "check-install: the installed tree and the packages are good"
