#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when any is missing: what
# running needs (scripts/install-run-deps.sh), the test, benchmark and fuzzing toolchain, and the
# tools that check the installed tree and the Debian package. The end-to-end tests read the
# window's texts through the accessibility bus: a session bus (dbus-daemon) and at-spi2-core. The
# phone's page is tested in a real browser (chromium), and its QR code read back by zbar-tools.
set -euo pipefail
exec "$(dirname "$0")/install-run-deps.sh" \
  clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
  dbus-daemon at-spi2-core x11-xkb-utils x11-xserver-utils desktop-file-utils appstream groff-base \
  man-db dpkg-dev file lintian chromium zbar-tools
