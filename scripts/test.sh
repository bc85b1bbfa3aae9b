#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test: the unit, device, window and end-to-end tests; the
# installed tree and the Debian packages, checked without installing them on this system; the
# threaded tests again under ThreadSanitizer; the fuzz targets for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: scripts/test.sh [--install-check]
Installs the build's and the tests' Debian packages where any is missing, then builds in build/,
build-tsan/ and build-fuzz/ and runs:
  the tests           ctest in build/
  the package checks  scripts/check-install.sh: the staged tree, the emulated devices, the .debs'
                      contents, dependencies and maintainer scripts, lintian
  ThreadSanitizer     the threaded tests again (ctest -L tsan in build-tsan/)
  fuzz                each fuzz target for QUORVEX_FUZZ_SECONDS (default 60) seconds
  --install-check     also install and remove the packages for real, inside a Debian 12
                      chroot (never on this system)
EOF
}
install_check=()
while (( $# )); do
  case $1 in
    --install-check) install_check=(--install-check); shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
emulators/microbit/setup.sh
jobs=$(nproc)
ran=()

echo "== tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900
ran+=("the tests")

echo "== the installed tree and the Debian packages"
scripts/check-install.sh "${install_check[@]}" build
ran+=("the package checks")
(( ${#install_check[@]} )) && ran+=("the install check in a chroot")

echo "== tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=thread \
  -DQUORVEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan --timeout 900
ran+=("ThreadSanitizer")

echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEX_FUZZ=ON -DQUORVEX_GUI=OFF -DQUORVEX_BENCH=OFF \
  -DQUORVEX_FUZZ_SECONDS="${QUORVEX_FUZZ_SECONDS:-60}" >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz --timeout 900
ran+=("fuzz")

joined=$(printf '%s, ' "${ran[@]}")
echo "test.sh: ran ${joined%, }: all passed"
