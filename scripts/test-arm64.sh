#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quorvex for arm64 (a Raspberry Pi 4 or 5) and tests it, without touching the machine's
# own packages: in the Debian 12 chroot of scripts/debian-chroot.sh, a cross build with
# cmake/aarch64-linux-gnu.cmake, the whole CTest suite under qemu-aarch64-static (user-mode
# emulation, no handler registered with the kernel), the Debian package quorvex_VERSION_arm64.deb
# installed in the chroot and `quorvex --version` run through QEMU, and the emulators' package
# where the build makes one. The packages are left in build-arm64/. Checks at the end
# that the machine has no foreign architecture, the same packages, the same binfmt_misc entries
# and no mount of the chroot's.
#
#   scripts/test-arm64.sh            (scripts/debian-chroot.sh --clean removes the chroot)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

phase_start=$SECONDS
phase() {
  local now=$SECONDS
  [[ -n ${phase_name:-} ]] && echo "-- $phase_name: $((now - phase_start)) s"
  phase_name=$1
  phase_start=$now
  [[ -n $1 ]] && echo "== $1"
  return 0
}

if [[ ${1:-} == --inside ]]; then
  # In the chroot (a throwaway overlay): the tree at /src, the packages go to /out. The build
  # works on a copy, so that nothing run in here writes into the tree.
  jobs=$(nproc)
  ((jobs > 6)) && jobs=6
  phase "the tree and the emulated micro:bit's packages"
  mkdir /quorvex
  tar -C /src --exclude='./build*' --exclude=./.git --exclude=node_modules --exclude=__pycache__ \
    --exclude='*$py.class' -cf - . |
    tar -C /quorvex -xf -
  /quorvex/emulators/microbit/setup.sh
  phase "configure (arm64)"
  cmake -S /quorvex -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=/quorvex/cmake/aarch64-linux-gnu.cmake >/dev/null
  grep -q '^QUORVEX_QEMU:FILEPATH=.*qemu-aarch64-static' /build/CMakeCache.txt ||
    { echo "test-arm64: the build has no emulator for its tests" >&2; exit 1; }
  phase "build (arm64)"
  cmake --build /build -j "$jobs"
  phase "tests under QEMU"
  ctest --test-dir /build --output-on-failure -j "$jobs" --timeout 900
  phase "package and install"
  (cd /build && cpack -G DEB >/dev/null)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' /build/CMakeCache.txt)
  deb=/build/quorvex_${version}_arm64.deb
  [[ -f $deb ]] || { echo "test-arm64: no $deb; cpack made: $(ls /build/*.deb)" >&2; exit 1; }
  [[ $(dpkg-deb -f "$deb" Architecture) == arm64 ]] || { echo "test-arm64: $deb is not arm64" >&2; exit 1; }
  echo "$deb"
  echo "Depends: $(dpkg-deb -f "$deb" Depends)"
  cp /build/*.deb /out/
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  [[ $(dpkg-query -W -f='${Architecture}' quorvex) == arm64 ]]
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY qemu-aarch64-static /usr/bin/quorvex --version)
  echo "$out"
  [[ $out == "quorvex $version" ]] || { echo "test-arm64: --version printed: $out" >&2; exit 1; }
  # The emulators' package is the same on every processor. Here, in an amd64 system, its
  # dependency on quorvex cannot be met by quorvex:arm64 (the program is not marked Multi-Arch:
  # foreign), so it is checked by its fields; scripts/check-install.sh installs it for real.
  for emulators in /build/quorvex-emulators_*_all.deb; do
    [[ -f $emulators ]] || continue
    echo "$emulators"
    [[ $(dpkg-deb -f "$emulators" Architecture) == all ]] ||
      { echo "test-arm64: $emulators is not architecture-independent" >&2; exit 1; }
    dpkg-deb -f "$emulators" Depends | grep -q "quorvex (= $version)" ||
      { echo "test-arm64: $emulators does not depend on quorvex $version" >&2; exit 1; }
  done
  phase ""
  exit 0
fi

chroot_script=$src/scripts/debian-chroot.sh
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
# mmdebstrap first, so that the package list compared at the end already holds it.
scripts/apt-install.sh mmdebstrap

machine_state() {
  echo "foreign architectures: $(dpkg --print-foreign-architectures | tr '\n' ' ')"
  echo "binfmt_misc: $(ls /proc/sys/fs/binfmt_misc 2>/dev/null | tr '\n' ' ')"
  dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n'
}
before=$(machine_state)
total_start=$SECONDS

phase "packages in the chroot"
list=$(scripts/package-list.sh --arch arm64 build test chroot)
mapfile -t packages <<<"$list"
$sudo "$chroot_script" make "${packages[@]}"
phase ""

mkdir -p build-arm64
rm -f build-arm64/*.deb
set +e
$sudo "$chroot_script" run --bind "$src:/src" --bind "$src/build-arm64:/out" -- \
  /src/scripts/test-arm64.sh --inside
status=$?
set -e
phase_name=""
echo "-- in all: $((SECONDS - total_start)) s"

after=$(machine_state)
if [[ $before != "$after" ]]; then
  echo "test-arm64: the machine changed:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  status=1
fi
cache=$("$chroot_script" path)
if grep -qF " ${cache%/root}" /proc/self/mountinfo; then
  echo "test-arm64: still mounted: $(grep -F "${cache%/root}" /proc/self/mountinfo)" >&2
  status=1
fi
((status == 0)) && echo "test-arm64: the arm64 build, its tests and its package are good"
exit $status
